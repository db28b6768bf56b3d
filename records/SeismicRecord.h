// One seismic record: the traces of one acquisition, record file or project, with the record's
// names and number, its header texts and the warning flags of the acquisition. It owns its
// traces and header; the spread geometry belongs to the main window.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <memory>

#include "records/HeaderInfo.h"
#include "records/LinearUnit.h"
#include "records/TraceArray.h"

class CableLayout;

class SeismicRecord {
 public:
  // Bits of WarningFlags.
  static constexpr uint32_t WARNING_EARLY_TRIGGER = 1;
  static constexpr uint32_t WARNING_NOISY_TRIGGER = 2;

  // `traceCount` traces numbered 1..n of SystemConfig's MaxSamplesPerTrace zero samples, with
  // the trace map of the global configuration.
  SeismicRecord(CableLayout* layout, int traceCount, bool project);
  // The same, then named after the file `name` (also kept as the file name).
  SeismicRecord(const wxString& name, CableLayout* layout, int traceCount, bool project);
  // A deep copy on the other record's layout.
  SeismicRecord(const SeismicRecord& other);
  // Saves the trace map into the global configuration and deletes the traces.
  virtual ~SeismicRecord();

  // Names the record after a file name: record name (no directory, no extension), the current
  // record number, an empty file name and no file written. A ".prj" name only sets the project
  // name.
  virtual void Initialize(const wxString& name);
  virtual void SetFileName(const wxString& name);
  virtual void SetProjectName(const wxString& name);
  virtual wxString GetFileName() const;
  virtual wxString GetProjectName() const;
  // Deep copy: the traces become copies owned by this record; the layout pointer stays.
  virtual SeismicRecord& operator=(const SeismicRecord& other);
  void Assign(const SeismicRecord& other) { *this = other; }

  // Trace map saved, every trace deleted, record name emptied; the record stays usable.
  void ReleaseTraces();
  // Every trace's data cleared and the warning flags reset.
  void ClearAll();
  // Clears one trace; the warning flags go when no stacked data is left. Returns IsClear.
  bool ClearTrace(uint16_t index);
  // Clears every active trace not read from a file. Returns whether no stacked data is left.
  bool ClearActiveTraces();
  // The layout's unit (the record has none of its own); UNIT_NONE without a layout.
  LinearUnit GetUnit() const;

  uint32_t WarningFlags = 0;
  bool Modified = false;
  wxString ProjectName;
  wxString FileName;
  // The file under the record's own name (FileName) once a save wrote the record into it; empty
  // before. Saved there again, the file is its own and is written over without a question.
  wxString WrittenFile;
  wxString RecordName;
  int32_t RecordNumber = -1;
  HeaderInfo Header;
  std::unique_ptr<TraceArray> Traces;  // owned, never replaced
  CableLayout* Layout;                 // not owned
  bool Project;                        // the record of an open project
  int32_t SelectedPosition = 0;        // first trace number selected by the common-offset rules
};
