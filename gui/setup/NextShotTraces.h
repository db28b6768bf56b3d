// What the acquisition setup dialog asks of the main window before it shows the noise monitor:
// the project window paged so that it holds the traces the next shot fills (the monitor's bars
// are those traces).
#pragma once

class NextShotTraces {
 public:
  virtual ~NextShotTraces() = default;
  // Pages a project record without a selected position forward when its next shot's traces do
  // not fit in the window; does nothing otherwise.
  virtual void ShowNextShotTraces() = 0;
};
