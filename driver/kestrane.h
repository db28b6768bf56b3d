// The driver interface of the kestrane library (libkestrane.so): every call that needs the
// instrument becomes one request and one answer of the client protocol to the acquisition server.
// Functions return 1 or 0 for success, the value itself for getters (0 when it cannot be had,
// 99.9 for voltages) and accept null out-parameters.
#pragma once

#include <pthread.h>

#include <cstdio>

#include "common/KestraneConstants.h"

#if defined(KESTRANE_BUILD)
#define KESTRANE_API __attribute__((visibility("default")))
#else
#define KESTRANE_API
#endif

extern "C" {

// Called on the library's polling thread: 1 when the external arm input became active, 0 when
// it became inactive.
typedef void (*ExtArmCallback)(int active);

// Exported data: the library's process-wide state. The library reads and writes every one of
// them with atomic operations; a caller that reads them while another thread uses the library
// does the same (__atomic_load_n, std::atomic_ref).
KESTRANE_API extern int gKestraneDeviceHandle;    // socket of the connection; -1 while not open
KESTRANE_API extern int log_level_mask;           // level bits of the lines written (0xA02)
KESTRANE_API extern int log_module_mask;          // module bits; the library's bit is 0x01
KESTRANE_API extern FILE* log_fd;                 // stream of the log lines; null: standard output
KESTRANE_API extern const char s_server_name[12]; // host openDeviceDriver connects to
KESTRANE_API extern int s_server_port;            // port openDeviceDriver connects to (47100)
KESTRANE_API extern int gExtArmMode;              // external arm input mode last set (ARM_INPUT_*)
KESTRANE_API extern pthread_t gTidExtArm;         // the external-arm polling thread
KESTRANE_API extern unsigned char gThreadStarted; // 1 while the polling thread runs

// Connection.
KESTRANE_API bool openDeviceDriver(void);
KESTRANE_API bool closeDeviceDriver(void);

// TCP client functions.
KESTRANE_API int net_connect(const char* host, int port);
KESTRANE_API int net_shutdown(int sock);
KESTRANE_API int net_send(int sock, const void* buf, int len, int more);
KESTRANE_API int net_recv(int sock, void* buf, int len);
// 1 readable, 2 urgent mark met and consumed, -1 the wait failed.
KESTRANE_API int net_wait(int sock, int wantUrgent);

// Versions, status, boards, power and GPS.
KESTRANE_API int getHardwareId(void);
KESTRANE_API void getApiVersion(int* a, int* b, int* c, int* d);
KESTRANE_API void getApiVersionArray(int v[4]);
KESTRANE_API void getDriverVersion(int* a, int* b, int* c, int* d);
KESTRANE_API void getDriverVersionArray(int v[4]);
KESTRANE_API int getStatus(int* boards);
KESTRANE_API int getBoardStatus(int board, int* ch, int* err, int* trig);
KESTRANE_API void getBoardSWVersion(int board, char* buf, int size);
KESTRANE_API void getBoardFPGAVersion(int board, char* buf, int size);
KESTRANE_API void getBoardSerial(int board, char* buf, int size);
KESTRANE_API float getBatteryVoltage(void);
KESTRANE_API float getAuxiliaryBatteryVoltage(void);
KESTRANE_API bool isAuxPower(void);
KESTRANE_API bool isCharging(void);
KESTRANE_API void setPowerSave(bool on);
KESTRANE_API bool getPowerSave(void);
KESTRANE_API void setLcdBacklight(int level);
KESTRANE_API int getLcdBacklight(void);
KESTRANE_API bool isGPSAvailable(void);
KESTRANE_API bool getGPSLocation(double* lat, double* lon, double* alt);
KESTRANE_API bool getGPSQuality(int* fix, int* inUse, int* inView);
KESTRANE_API bool getGPSSNR(double* snr, int* ids, int count);

// Sampling and data transfer.
KESTRANE_API bool setupSampleAcquisition(int* interval_us, int* count, int* delay);
KESTRANE_API int getMaximumSampleCount(void);
KESTRANE_API int getSampleInterval(void); // index 0 to 8, not microseconds
KESTRANE_API int getSampleCount(void);
KESTRANE_API int getSampleTrigDelay(void);
KESTRANE_API void getSampleIntervalInfo(int interval_us, int* cutoff_hz, int* slope_db, float* gain,
                                        int* delay_samples);
KESTRANE_API bool setSamplingState(bool on);
KESTRANE_API bool getSamplingState(void);
KESTRANE_API int getNumberOfChannels(void);
KESTRANE_API int getMinimumDataBufferSizeForAllChannels(void);
KESTRANE_API int getDataForAllChannels(int* buffer, int bufferSize);
KESTRANE_API bool cancelDataTransfer(void);
KESTRANE_API bool beginDataAcquisitionSequence(void);
KESTRANE_API void endDataAcquisitionSequence(void);
KESTRANE_API bool getChannelSample(int channel, int* value);

// Trigger and arm.
KESTRANE_API void setArmState(bool armed);
KESTRANE_API bool getArmState(void);
KESTRANE_API bool setTrigInputMode(unsigned mode, int* level); // TRIG_INPUT_*
KESTRANE_API void getTrigInputMode(int* mode, int* level);
KESTRANE_API void setTrigAuxOutputMode(bool on);
KESTRANE_API bool getTrigAuxOutputMode(void);
KESTRANE_API bool getTrigStatus(void);
KESTRANE_API void trig(void);
KESTRANE_API bool waitForTrig(void);
KESTRANE_API void setNoisyTrigConfig(int t1_ms, int t2_ms, int level);
KESTRANE_API void getNoisyTrigConfig(int* t1_ms, int* t2_ms, int* level);
KESTRANE_API void setArmAuxInputMode(int mode, ExtArmCallback callback); // ARM_INPUT_*
KESTRANE_API int getArmAuxInputMode(void);
KESTRANE_API void setArmAuxOutputMode(bool on);
KESTRANE_API bool getArmAuxOutputMode(void);
KESTRANE_API int getReferenceChannel(int n);

// Inputs, filters, calibration, tests and board configuration.
KESTRANE_API bool setInputProperties(int range, int gain, int mode);
KESTRANE_API void getInputProperties(int* range, int* gain, int* mode);
KESTRANE_API bool getChannelCalibration(int channel, int range, int gain, int* offset, double* scale);
KESTRANE_API bool setChannelDCRemovalState(bool on);
KESTRANE_API bool getChannelDCRemovalState(void);
KESTRANE_API bool setMeasuredDCRemovalState(bool on);
KESTRANE_API bool getMeasuredDCRemovalState(void);
KESTRANE_API bool setFilterLowCut(bool enable, int* slope_db, int* cutoff_hz);
KESTRANE_API bool getFilterLowCutEnabled(void);
KESTRANE_API int getFilterLowCutSlope(void);
KESTRANE_API int getFilterLowCutCutOff(void);
KESTRANE_API bool setFilterNotch(bool on);
KESTRANE_API bool getFilterNotch(void);
KESTRANE_API void setFilterNotchFrequency(int hz);
KESTRANE_API int getFilterNotchFrequency(void);
KESTRANE_API void setGeophoneTestRelayState(int relay, int autoOff);
KESTRANE_API bool getGeophoneTestRelayState(void);
KESTRANE_API bool getBoardConfiguration(int board, char* buf, int* size);
KESTRANE_API bool setBoardConfiguration(int board, const char* text, unsigned length);
KESTRANE_API int testGetDIPSwitch(int board);
KESTRANE_API bool testSetRegister(int board, int reg, int value);
KESTRANE_API bool testGetRegister(int board, int reg, int* value);

} // extern "C"
