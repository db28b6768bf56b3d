// Smart battery, charger and display brightness through the battery library, loaded by name.
#pragma once

// Loads and initialises the library "libsusi.so" through the loader's search path; 1 on
// success, else 0.
int mainboard_init();
// The same with another library name or path (tests choose variants of the library).
int mainboard_init_from(const char* libname);
int mainboard_cleanup();

// Volts; 99.9 when unknown.
float mainboard_battery_voltage();
float mainboard_aux_battery_voltage();
// 1 when external power is present (1 when unknown).
int mainboard_external_power();
// 1 while the battery charges (0 when unknown).
int mainboard_charging();
