#pragma once

#include <QWidget>

class QLabel;

namespace tolva {

// The About section: icon, name, tagline, version, the website and support
// links, and what stays on the computer.
class AboutPane final : public QWidget {
    Q_OBJECT
public:
    // Where "Email support" writes to.
    static const QString supportAddress;

    explicit AboutPane(QWidget* parent = nullptr);

    QLabel* versionLabel() const { return version_; }
    QLabel* links() const { return links_; }

private:
    QLabel* version_;
    QLabel* links_;
};

}  // namespace tolva
