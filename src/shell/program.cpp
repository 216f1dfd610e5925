/*
 * Builds the program's shared objects and passes each one references to those already built.
 * Members are initialised in declaration order, not in the order of this list, so `master` can
 * bind to `table.MasterPass`. Once every object exists, the constructor connects the stop flag,
 * the message pump and the master-password prompt.
 */
#include "shell/program.h"

#include "passwords/settings_binding.h"

namespace lockmere {

Program::Program(UserPort& userPort, AppLauncher& launcher)
    : port(userPort),
      table(pwd, userPort),
      master(table.MasterPass),
      policy(pwd, master, userPort),
      masterDialog(table, userPort, state.SavePwdForList),
      prompts(pwd, master, options, policy,
              RunView{&work.WorkDir, &work.SelectedNames, &state.SavePwdForList}, userPort),
      progress(state, userPort),
      lists(state, pwd, options, [this](const QString& text) { progress.UpdateStatus(text); }),
      ops(pwd, state, work, options, progress, userPort, &lists),
      runner(Context()),
      deleter(state, work, options, lists, ops, progress, userPort),
      openFiles(Context(), runner, launcher),
      commandLine(Context(), openFiles) {
  // These connections come after the initialiser list because `masterDialog` and `state` must
  // exist before anything refers to them.
  pwd.SetStopFlag(&state.StopRequested);
  pwd.SetPump(&Program::Pump);
  table.SetPump(&Program::Pump);
  table.SetMasterPrompt([this] { masterDialog.PromptForMasterPwd(); });
}

// Each call builds a new RunContext from the same members, so the runner, the open files and the
// command line all act on this one set of objects.
RunContext Program::Context() {
  return RunContext{pwd,     table, state,    work,  options, policy,
                    prompts, ops,   progress, lists, port,    &Program::Pump};
}

void Program::ApplySettings(const SettingsValues& values) {
  lockmere::ApplySettings(values, pwd, master, options);
}

void Program::CollectSettings(SettingsValues& values) const {
  lockmere::CollectSettings(values, pwd, master, options);
}

void Program::SetMethod(int method) {
  options.Method = method;
  policy.NotifyOfMethodChange();
}

}  // namespace lockmere
