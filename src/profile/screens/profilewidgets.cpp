#include "profile/screens/profilewidgets.h"

#include "access/roles.h"
#include "locale/translations.h"
#include "engine/widgets/look.h"

#include <QtGui/QMouseEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::profile {

namespace look = engine::look;

namespace {

struct RoleLook {
    access::RoleKind kind;
    QColor colour;
    const char16_t *icon;
};

const RoleLook Roles[] = {
    {access::RoleKind::Owner, QColor(0x9c, 0x27, 0xb0), u"workspace_premium"},
    {access::RoleKind::Manager, QColor(0x21, 0x96, 0xf3), u"manage_accounts"},
    {access::RoleKind::Worker, QColor(0x4c, 0xaf, 0x50), u"engineering"},
    {access::RoleKind::Veterinarian, QColor(0xf4, 0x43, 0x36), u"medical_services"},
    {access::RoleKind::Consultant, QColor(0xff, 0x98, 0x00), u"support_agent"},
};

QString rgba(const QColor &colour, double opacity)
{
    return u"rgba(%1,%2,%3,%4)"_s.arg(colour.red()).arg(colour.green()).arg(colour.blue()).arg(opacity);
}

} // namespace

RoleBadge::RoleBadge(QWidget *parent) : QFrame(parent)
{
    setObjectName(u"RoleBadge"_s);
    m_icon = new QLabel(this);
    m_icon->setFont(engine::look::iconFont(14));
    m_icon->setStyleSheet(u"color: white; background: transparent;"_s);
    m_label = new QLabel(this);
    m_label->setObjectName(u"RoleBadgeLabel"_s);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(engine::look::font(12, QFont::Bold));
    m_label->setStyleSheet(u"color: white; background: transparent;"_s);
    m_label->setMaximumWidth(220);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 4, 12, 4);
    row->setSpacing(6);
    row->addWidget(m_icon);
    row->addWidget(m_label);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void RoleBadge::setRole(const QString &role, const locale::Translations &t)
{
    // The server's spellings ("FarmOwner") name the same roles as the short ones ("owner").
    const access::RoleKind kind = access::readRole(role).kind;
    QString label = role.toUpper();
    QString icon = u"person"_s;
    m_colour = QColor(0x9e, 0x9e, 0x9e);
    for (const RoleLook &known : Roles) {
        if (known.kind == kind) {
            label = access::roleDisplayName(role, t);
            icon = QString::fromUtf16(known.icon);
            m_colour = known.colour;
            break;
        }
    }
    m_icon->setText(engine::look::iconGlyph(icon));
    m_label->setText(m_label->fontMetrics().elidedText(label, Qt::ElideRight, m_label->maximumWidth()));
    m_label->setToolTip(label);
    setStyleSheet(u"QFrame#RoleBadge { border-radius: 12px; background: qlineargradient(x1:0, y1:0, x2:1, y2:0,"
                  " stop:0 %1, stop:1 %2); }"_s.arg(rgba(m_colour, 0.8), rgba(m_colour, 0.6)));
}

QString RoleBadge::label() const
{
    return m_label->toolTip();
}

QStringList tileLabelLines(const QString &text, const QFontMetrics &metrics, int width, int maxLines)
{
    QStringList lines;
    QString line;
    const auto fits = [&](const QString &candidate) { return metrics.horizontalAdvance(candidate) <= width; };
    const QStringList words = text.simplified().split(u' ', Qt::SkipEmptyParts);
    // A table may mark where a long compound breaks with a soft hyphen ("Seuchen\u00admonitor"): shown only
    // where the word is broken there.
    const QChar soft(0x00AD);
    const auto shown = [soft](QString word) { return word.remove(soft); };
    for (QString word : words) {
        const QString joined = line.isEmpty() ? shown(word) : line + u' ' + shown(word);
        if (fits(joined)) {
            line = joined;
            continue;
        }
        if (!line.isEmpty()) {
            lines.append(line);
            line.clear();
        }
        // A word wider than the tile: as much as fits with a hyphen, the rest on the next line.
        // A word's own hyphen ("Offline-Berichte") or a soft one is the first place to break it.
        while (!fits(shown(word)) && word.size() > 2) {
            qsizetype own = word.size() - 2;
            while (own > 0 && !((word.at(own) == u'-' || word.at(own) == soft) && fits(shown(word.left(own)) + u'-')))
                --own;
            if (own > 0) {
                lines.append(shown(word.left(own)) + u'-');
                word = word.mid(own + 1);
                continue;
            }
            word = shown(word);
            qsizetype cut = word.size() - 1;
            while (cut > 1 && !fits(word.left(cut) + u'-'))
                --cut;
            lines.append(word.left(cut) + u'-');
            word = word.mid(cut);
        }
        line = shown(word);
    }
    if (!line.isEmpty())
        lines.append(line);
    if (lines.size() > maxLines) {
        const QString rest = QStringList(lines.mid(maxLines - 1)).join(u' ');
        lines = lines.mid(0, maxLines - 1);
        lines.append(metrics.elidedText(rest, Qt::ElideRight, width));
    }
    return lines;
}

ProfileServiceTile::ProfileServiceTile(const QColor &colour, const QString &icon, const QString &label, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(u"ProfileServiceTile"_s);
    setFixedWidth(70);
    setCursor(Qt::PointingHandCursor);
    auto *box = new QLabel(engine::look::iconGlyph(icon), this);
    box->setObjectName(u"TileIcon"_s);
    box->setFont(engine::look::iconFont(26));
    box->setAlignment(Qt::AlignCenter);
    box->setFixedSize(50, 50);
    box->setStyleSheet(u"color: %1; background: %2; border-radius: 12px;"_s.arg(colour.name(), rgba(colour, 0.15)));
    m_label = new QLabel(this);
    m_label->setObjectName(u"TileLabel"_s);
    m_label->setTextFormat(Qt::PlainText);
    QFont labelFont = engine::look::font(12);
    labelFont.setPixelSize(12);
    m_label->setFont(labelFont);
    m_label->setStyleSheet(u"color: %1;"_s.arg(engine::look::OnSurface.name()));
    m_label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_label->setWordWrap(true);
    m_label->setToolTip(QString(label).remove(QChar(0x00AD)));
    // At most two lines of whole words; a word wider than the tile ("Seuchenmonitor") is broken with a hyphen
    // rather than centred and cut at both ends, and what does not fit ends in an ellipsis.
    const QFontMetrics metrics(m_label->font());
    m_label->setText(tileLabelLines(label, metrics, 70, 2).join(u'\n'));
    // The label's own height at the tile's width: the tile is sized by its hint, which a wrapped label gives for a
    // wider guess, and the lines of a script the font falls back to (Arabic, Hindi) are taller than its own.
    m_label->setFixedHeight(std::min(m_label->heightForWidth(70), metrics.height() * 4));

    m_count = new QLabel(this);
    m_count->setObjectName(u"TileCount"_s);
    m_count->setFont(engine::look::font(10, QFont::Bold));
    m_count->setAlignment(Qt::AlignCenter);
    m_count->setStyleSheet(u"color: white; background: #e53935; border-radius: 9px; padding: 0 5px;"_s);
    m_count->setMinimumSize(18, 18);
    m_count->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(box, 0, Qt::AlignHCenter);
    layout->addWidget(m_label);
    m_count->move(10 + 50 - 12, 0);
    m_count->raise();
}

void ProfileServiceTile::setCount(int count)
{
    m_countValue = count > 0 ? count : 0;
    m_count->setText(QString::number(m_countValue));
    m_count->adjustSize();
    m_count->setVisible(m_countValue > 0);
    m_count->raise();
}

QString ProfileServiceTile::label() const
{
    return m_label->toolTip();
}

void ProfileServiceTile::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
    QFrame::mouseReleaseEvent(event);
}

} // namespace tolvane::profile
