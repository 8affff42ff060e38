#pragma once

#include <QtGui/QColor>
#include <QtGui/QFontMetrics>
#include <QtCore/QStringList>
#include <QtWidgets/QFrame>

#include <functional>

class QLabel;

namespace tolvane::locale { class Translations; }
namespace tolvane::profile {


/// The role's pill: icon and label in white on a gradient of the role's colour.
class RoleBadge final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RoleBadge)
public:
    explicit RoleBadge(QWidget *parent = nullptr);

    /// The five known roles, in any of the spellings the server uses ("FarmOwner", "owner"), show their
    /// translated label; any other text shows itself upper-cased, in grey.
    void setRole(const QString &role, const locale::Translations &t);
    QString label() const;
    QColor colour() const { return m_colour; }

private:
    QLabel *m_icon;
    QLabel *m_label;
    QColor m_colour;
};

/// A tile label's lines at `width` pixels: whole words, a word wider than the width broken with a hyphen, at
/// most `maxLines` lines with an ellipsis on the last when the text runs longer.
QStringList tileLabelLines(const QString &text, const QFontMetrics &metrics, int width, int maxLines);

/// One tile of the services menu: a tinted icon box, the label below, and a red count when above 0.
class ProfileServiceTile final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProfileServiceTile)
public:
    ProfileServiceTile(const QColor &colour, const QString &icon, const QString &label, QWidget *parent = nullptr);

    void setCount(int count);
    /// The count on show, 0 when none.
    int count() const { return m_countValue; }
    QString label() const;

Q_SIGNALS:
    void tapped();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QLabel *m_label;
    QLabel *m_count;
    int m_countValue = 0;
};

} // namespace tolvane::profile
