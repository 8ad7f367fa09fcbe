#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace velmora::app {

// Under the Tuning view's gains: whether what Apply wrote is stored in the controller, and the
// button that stores it ("Store in Controller...", the Save Configuration workflow).
class TuningStoreRow : public QWidget {
    Q_OBJECT
public:
    explicit TuningStoreRow(QWidget* parent);

    // mark: empty when there is nothing to say; why: the greyed button's reason.
    void Show(const QString& mark, bool storeEnabled, const QString& why);

signals:
    void StoreRequested();

private:
    QLabel* mark_ = nullptr;
    QPushButton* store_ = nullptr;
};

} // namespace velmora::app
