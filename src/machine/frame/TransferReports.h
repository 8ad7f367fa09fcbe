#pragma once

#include "machine/configuration/ConfigWorkflow.h"

#include <QString>

namespace velmora::machine {

class StatusBarPresenter;

// What the status bar keeps of each configuration transfer, with the file's path where one was
// written or read.
void ReportSaveToPc(StatusBarPresenter& bar, const WorkflowResult& result, const QString& path);
// A load the user called off (no message, nothing written) leaves the bar as it was.
void ReportLoadFromPc(StatusBarPresenter& bar, const LoadResult& result, const QString& path);
// A declined question leaves the bar as it was.
void ReportEngineeringSave(StatusBarPresenter& bar, StoreOutcome outcome);
void ReportDelete(StatusBarPresenter& bar, const WorkflowResult& result, const QString& backupPath);

} // namespace velmora::machine
