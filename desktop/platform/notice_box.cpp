/*
 * Shows an information box with one OK button modally, placed over its owner when shown, and
 * returns after OK.
 */
#include "desktop/platform/notice_box.h"
#include "desktop/platform/window_layout.h"

#include <QMessageBox>

namespace rr {

void ShowNotice(QWidget* owner, const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, owner);
    box.setObjectName(QLatin1String(kNoticeBoxName));
    PlaceOverOwnerWhenShown(&box);
    box.exec();
}

}  // namespace rr
