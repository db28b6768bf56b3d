// The numbers of new acquisition records ("DAT_%04d"): a new record, and the next one once a
// record's file is written, takes a number whose file is not there yet, so that no automatic save
// meets another record's file.
#pragma once

#include <wx/string.h>

class SeismicRecord;

namespace RecordNumbers {

// The file a new record numbered `number` is saved as in `folder` (the main window's default
// name: "DAT_%04d.sg2"); `folder` empty gives the name alone.
wxString RecordFilePath(const wxString& folder, int number);

// Whether `folder` holds a record file numbered `number` (by either spelling of the extension).
bool RecordFileExists(const wxString& folder, int number);

// The first number from `number` on (past the largest the count starts again at 1) whose file
// `folder` does not hold.
int FirstFree(int number, const wxString& folder);

// The number the next new record takes: SystemConfig's, moved on past the numbers whose files
// `folder` holds (stored when it moved); returns it.
int TakeFree(const wxString& folder);

// After the file of record number `written` was written into `folder`: the next new record takes
// the first number after `written`, and not below the number set already, whose file `folder`
// does not hold. Stored as SystemConfig::NextRecordNumber stores it; returns the number. Asked
// again for the same record (saved once more) it keeps the number it gave.
int AdvancePast(int written, const wxString& folder);

// The same for `record`, written into the folder of its file name (the current folder when it
// has none).
int AdvancePast(const SeismicRecord& record);

}  // namespace RecordNumbers
