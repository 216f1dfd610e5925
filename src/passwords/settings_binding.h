// Moves the persistent settings between the settings file's values and the
// objects that hold them while the program runs.
#pragma once

#include "engine/crypt_unit.h"
#include "passwords/master_pass.h"
#include "platform/program_options.h"
#include "platform/settings_values.h"

namespace lockmere {

// After the settings were read: every value goes to the field that uses it.
void ApplySettings(const SettingsValues& values, TKV_Pwd& pwd, TKV_MasterPass& master,
                   ProgramOptions& options);
// Before the settings are written: the values in force now.
void CollectSettings(SettingsValues& values, const TKV_Pwd& pwd, const TKV_MasterPass& master,
                     const ProgramOptions& options);

}  // namespace lockmere
