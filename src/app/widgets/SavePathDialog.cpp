/*
 * Runs a modal save dialog and keeps its default suffix in step with the chosen filter. Filters
 * and suffixes are paired by position, so neither list may be empty and suffixes needs an entry
 * for each filter.
 */
#include "app/widgets/SavePathDialog.h"

#include <QFileDialog>

namespace velmora::app {

std::optional<QString> AskSavePath(QWidget* parent, const QString& caption,
                                   const QString& suggested, const QStringList& filters,
                                   const QStringList& suffixes) {
    QFileDialog dialog(parent, caption);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.front());
    dialog.setDefaultSuffix(suffixes.front());
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog, filters, suffixes](const QString& filter) {
                         // Picking the second filter gives index 1 and so suffixes[1]; a filter
                         // not in the list leaves the suffix as it was.
                         const qsizetype index = filters.indexOf(filter);
                         if (index >= 0) {
                             dialog.setDefaultSuffix(suffixes[index]);
                         }
                     });
    dialog.selectFile(suggested);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().front();
}

} // namespace velmora::app
