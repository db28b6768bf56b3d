// One seismic record.
#include "records/SeismicRecord.h"

#include <wx/log.h>

#include "records/CableLayout.h"
#include "records/SystemConfig.h"

SeismicRecord::SeismicRecord(CableLayout* layout, int traceCount, bool project)
    : Traces(std::make_unique<TraceArray>()), Layout(layout), Project(project) {
  // A negative count becomes an empty array, since cast straight to unsigned, -1 would ask for
  // billions of traces.
  Traces->Resize(traceCount > 0 ? static_cast<unsigned>(traceCount) : 0,
                 SystemConfig::GetInstance()->MaxSamplesPerTrace);
}

SeismicRecord::SeismicRecord(const wxString& name, CableLayout* layout, int traceCount,
                             bool project)
    : SeismicRecord(layout, traceCount, project) {
  Initialize(name);
  wxLogMessage("Setting file name: %s", name);
  // Has to follow Initialize, which empties FileName for every name that does not end in ".prj".
  FileName = name;
}

// The assignment below copies the names, header and traces into the fresh array but leaves Layout
// alone, so the initializer list has to take the layout over.
SeismicRecord::SeismicRecord(const SeismicRecord& other)
    : Traces(std::make_unique<TraceArray>()), Layout(other.Layout), Project(other.Project) {
  *this = other;
}

SeismicRecord::~SeismicRecord() { Traces->Clear(); }

void SeismicRecord::Initialize(const wxString& name) {
  wxLogMessage("Initialize: %s", name);
  size_t separator = name.rfind('\\');
  if (separator == wxString::npos) separator = name.rfind('/');
  const size_t start = separator == wxString::npos ? 0 : separator + 1;
  const size_t dot = name.rfind('.');
  // A dot before the start belongs to a directory and is no extension: "run.v2/shot" has start 7
  // and dot 3 and gives "shot", while "run.v2/shot.sg2" has its last dot at 11 and gives the four
  // characters from 7, also "shot".
  const wxString base = (dot == wxString::npos || dot < start) ? name.substr(start)
                                                                : name.substr(start, dot - start);
  if (name.EndsWith(".prj")) {
    // The main window sets the project name to the full path right afterwards; until then the
    // project file's base name stands for it.
    ProjectName = base;
    wxLogMessage("Initializing %s", ProjectName);
    return;
  }
  RecordName = base;
  RecordNumber = SystemConfig::GetInstance()->RecordNumber;
  wxLogMessage("Rec name: %s", RecordName);
  FileName.clear();
  WrittenFile.clear();
}

void SeismicRecord::SetFileName(const wxString& name) {
  wxLogMessage("Setting file name: %s", name);
  FileName = name;
}

void SeismicRecord::SetProjectName(const wxString& name) { ProjectName = name; }

wxString SeismicRecord::GetFileName() const { return FileName; }

wxString SeismicRecord::GetProjectName() const { return ProjectName; }

SeismicRecord& SeismicRecord::operator=(const SeismicRecord& other) {
  // Without this test a self-assignment would delete the traces below before they could be copied.
  if (this == &other) return *this;
  Traces->Clear();
  RecordNumber = other.RecordNumber;
  Modified = other.Modified;
  RecordName = other.RecordName;
  Header.Assign(other.Header);
  ProjectName = other.ProjectName;
  FileName = other.FileName;
  WrittenFile = other.WrittenFile;
  WarningFlags = other.WarningFlags;
  Project = other.Project;
  SelectedPosition = other.SelectedPosition;
  for (unsigned i = 0; i < other.Traces->GetCount(); ++i) {
    // The first trace the array does not accept ends the copy, leaving this record with the
    // leading traces only, and no error is reported.
    if (!Traces->Append(std::make_unique<Trace>(*other.Traces->Item(i)))) break;
  }
  return *this;
}

void SeismicRecord::ReleaseTraces() {
  Traces->Clear();
  RecordName.clear();
}

void SeismicRecord::ClearAll() {
  Traces->ClearAll();
  WarningFlags = 0;
}

bool SeismicRecord::ClearTrace(uint16_t index) {
  Traces->ClearTrace(index);
  const bool clear = Traces->IsClear();
  // The warning flags belong to the record as a whole, so they stay while another trace still
  // holds stacked data.
  if (clear) WarningFlags = 0;
  return clear;
}

bool SeismicRecord::ClearActiveTraces() {
  for (uint16_t i = 0; i < Traces->GetCount(); ++i) {
    const Trace* trace = Traces->Item(i);
    // Traces read from a file or switched off keep their data, so the array may still not be clear
    // after the loop and the flags then remain.
    if (trace->FromFile || !trace->MapItem.on) continue;
    Traces->ClearTrace(i);
  }
  const bool clear = Traces->IsClear();
  if (clear) WarningFlags = 0;
  return clear;
}

LinearUnit SeismicRecord::GetUnit() const {
  return Layout ? Layout->Unit : LinearUnit(UNIT_NONE);
}
