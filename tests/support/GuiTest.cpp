// Event-loop helpers, captures and screenshots for window tests.
#include "support/GuiTest.h"

#include <wx/app.h>
#include <wx/dcscreen.h>
#include <wx/dcmemory.h>
#include <wx/evtloop.h>
#include <wx/utils.h>

#include <filesystem>
#include <thread>

namespace quarlo_test {

void PumpEvents(int ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  do {
    if (wxTheApp) {
      wxTheApp->ProcessPendingEvents();
      wxEventLoopBase* loop = wxEventLoopBase::GetActive();
      if (loop) {
        while (loop->Pending()) loop->Dispatch();
        loop->ProcessIdle();
      } else {
        wxYield();
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  } while (std::chrono::steady_clock::now() < end);
}

bool RunUntil(const std::function<bool()>& done, int timeoutMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return done();
    PumpEvents(5);
  }
  return true;
}

wxImage CaptureWindow(wxWindow* window, bool wholeWindow) {
  window->Refresh();
  window->Update();
  PumpEvents(30);
  wxRect rect = wholeWindow ? window->GetScreenRect()
                            : wxRect(window->ClientToScreen(wxPoint(0, 0)), window->GetClientSize());
  if (rect.width <= 0 || rect.height <= 0) return wxImage();
  wxScreenDC screen;
  wxBitmap bitmap(rect.width, rect.height, 24);
  wxMemoryDC memory(bitmap);
  memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
  memory.SelectObject(wxNullBitmap);
  return bitmap.ConvertToImage();
}

wxColour PixelAt(const wxImage& image, int x, int y) {
  if (!image.IsOk() || x < 0 || y < 0 || x >= image.GetWidth() || y >= image.GetHeight())
    return wxColour(0, 0, 0, 0);
  return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

std::string ScreensDir() {
  std::string dir = std::string(QUARLO_BINARY_DIR) + "/screens";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return dir;
}

std::string SaveScreenshot(wxWindow* window, const std::string& name, bool wholeWindow) {
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxInitAllImageHandlers();
  std::string path = ScreensDir() + "/" + name + ".png";
  wxImage image = CaptureWindow(window, wholeWindow);
  if (image.IsOk()) image.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG);
  return path;
}

}  // namespace quarlo_test
