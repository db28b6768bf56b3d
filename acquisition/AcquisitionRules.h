// The survey-type rules: the hooks the acquisition states call at fixed points of the cycle
// (prepare a record, arm, stack, save), with the data every survey type shares, and the factory
// that picks the rules of a layout's MeasureMode when an acquisition window opens.
#pragma once

#include <wx/event.h>

#include <memory>

class AcquisitionController;
class AcquisitionRepaint;
class AcquisitionSetup;
class CableLayout;
class SeismicRecord;
class SeismicRecordManager;

class AcquisitionRules {
 public:
  // `frame` is the acquisition window: events are queued on it, and it is repainted through
  // `repaint` (by default the frame itself when it can be repainted). None is owned; the rules
  // make their own record manager on `record` and take the controller.
  AcquisitionRules(wxEvtHandler* frame, AcquisitionSetup* setup, CableLayout* layout, SeismicRecord* record,
                   AcquisitionRepaint* repaint = nullptr);
  virtual ~AcquisitionRules();
  AcquisitionRules(const AcquisitionRules&) = delete;
  AcquisitionRules& operator=(const AcquisitionRules&) = delete;

  // The hooks; only the results of Pre_Arm (false: the arm is abandoned) and Pre_Save (false:
  // nothing is saved) are used.
  virtual bool Pre_Init() = 0;
  virtual bool Post_Init() = 0;
  virtual bool Pre_Arm() = 0;
  virtual bool Post_Arm() = 0;
  virtual bool Post_Trig() = 0;
  virtual bool Pre_Stack() = 0;
  virtual bool Post_Stack() = 0;
  virtual bool Pre_Save() = 0;
  virtual bool Post_Save() = 0;

  // The survey type these rules carry out (a MEASURE_ value). The states ask the rules, not the
  // layout, whether the rules store the traces themselves: a layout changed under an open window
  // takes effect with the next window, together with its rules.
  virtual int MeasureMode() const = 0;

  // The record's file was written, by the machine's save (from Post_Save) or by the operator's
  // own (File > Save, Save As): the rules of a survey type that numbers its records make sure the
  // next new record takes a number of its own. Nothing here.
  virtual void RecordWritten() {}

  wxEvtHandler* Frame() const { return frame_; }
  AcquisitionSetup* Setup() const { return setup_; }
  CableLayout* Layout() const { return layout_; }
  SeismicRecord* Record() const;
  SeismicRecordManager* Manager() const { return manager_.get(); }
  AcquisitionController* Controller() const { return controller_; }

 protected:
  // Queues an EVT_ACQ_COMMAND event on the frame.
  void QueueEvent(int code, int value = 0);
  void Repaint();

 private:
  wxEvtHandler* frame_;
  AcquisitionSetup* setup_;
  CableLayout* layout_;
  std::unique_ptr<SeismicRecordManager> manager_;
  AcquisitionController* controller_;
  AcquisitionRepaint* repaint_;
};

// Sends the record's whole hardware set-up before an arm, after asking the instrument for the
// anti-alias filter of the set-up's sample interval (kept in the set-up, 0 and 0 without an
// answer), which the traces set up afterwards carry. A refused set-up logs "Calling Setup()
// to set up hardware properties failed" and is false, except with simulated data and no open
// driver, where the arm goes on (logged): the driver library refuses every set-up then, and
// simulated shots need no hardware.
bool SetupHardwareForArm(AcquisitionController& controller, AcquisitionSetup& setup);

// The rules of an acquisition window: by the layout's MeasureMode, each choice logged ("Creating
// StandardRules"; "Creating StandardRules (default)" for a mode without rules of its own).
std::unique_ptr<AcquisitionRules> CreateAcquisitionRules(wxEvtHandler* frame, AcquisitionSetup* setup,
                                                         CableLayout* layout, SeismicRecord* record,
                                                         AcquisitionRepaint* repaint = nullptr);
