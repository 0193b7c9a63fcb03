#pragma once
// Catches the failure boxes a command shows: each is answered with OK and its title, text and
// buttons are kept for the test to look at.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <vector>

#include "desktop/platform/failure_message.h"

namespace rr::testing {

struct CaughtBox {
    QString title;
    QString text;
    int buttons = 0;
};

class FailureBoxCatcher {
public:
    FailureBoxCatcher() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || box->objectName() != QLatin1String(kFailureBoxName) || !box->isVisible()) return;
            boxes.push_back({box->windowTitle(), box->text(), int(box->buttons().size())});
            box->button(QMessageBox::Ok)->click();
        });
        timer_.start();
    }
    std::vector<CaughtBox> boxes;

private:
    QTimer timer_;
};

}  // namespace rr::testing
