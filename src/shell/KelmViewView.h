#pragma once

#include <QWidget>

// The framework's first view: it draws nothing and is hidden for good once
// the main view is installed.
class CKelmViewView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};
