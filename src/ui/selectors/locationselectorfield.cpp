/*
 * Shows the current location on a card and lets the user replace it. A left click on the row
 * reaches eventFilter, which starts open; that waits for the location sheet, stores the type, id
 * and name together, refreshes the label and then tells the callback. A sheet closed without a
 * choice changes nothing.
 */
#include "ui/selectors/locationselectorfield.h"

#include "engine/widgets/look.h"
#include "locale/textforms.h"
#include "ui/selectors/locationselectordialog.h"
#include "ui/selectors/locationtile.h"

#include <QtCore/QPointer>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::ui {

LocationSelectorField::LocationSelectorField(const SelectorServices &services, Selected onSelected, QWidget *parent)
    : QFrame(parent), m_services(services), m_onSelected(std::move(onSelected))
{
    setObjectName(u"LocationSelectorField"_s);
    setAttribute(Qt::WA_StyledBackground);
    // The style is made for the object name, so the name has to be set before this line.
    setStyleSheet(engine::look::cardStyle(objectName()));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);
    auto *title = engine::look::textLabel(m_services.texts().translate(u"entitySelector.selectLocation"_s),
                                          engine::look::textFont(engine::look::TextStyle::Subtitle),
                                          engine::look::OnSurface, this);
    column->addWidget(title);

    m_row = new QWidget(this);
    m_row->setObjectName(u"FieldRow"_s);
    m_row->setCursor(Qt::PointingHandCursor);
    // A plain QWidget has no clicked signal, so the field watches the row's mouse events itself.
    m_row->installEventFilter(this);
    auto *row = new QHBoxLayout(m_row);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(8);
    row->addWidget(selectorIcon(0xe3ab, 20, engine::look::Primary, m_row));
    m_label = engine::look::textLabel(label(), engine::look::textFont(engine::look::TextStyle::Body), engine::look::OnSurface, m_row);
    m_label->setObjectName(u"FieldLabel"_s);
    m_label->setWordWrap(false);
    row->addWidget(m_label, 1);
    row->addWidget(selectorIcon(0xe098, 24, engine::look::Muted, m_row));
    column->addWidget(m_row);
}

QString LocationSelectorField::labelFor(const std::optional<QString> &scopeType, const std::optional<QString> &name,
                                        const locale::Translations &t)
{
    // The type alone decides whether there is a choice; a name without a type is ignored.
    if (!scopeType)
        return t.translate(u"scopeSelector.selectLocation"_s);
    const QString typeName = locale::translateOr(t, u"scopeTypes."_s + scopeType->toLower(), *scopeType);
    // Tests the stored type, not its translation, so it holds in every language. The farm's own
    // name is left out even when given.
    if (*scopeType == u"Farm"_s)
        return typeName;
    // A type shown as "Building" with the name "Barn" gives "Building: Barn". Only an absent name
    // gets the placeholder; an empty one leaves nothing after the colon.
    return typeName + u": "_s + name.value_or(t.translate(u"common.select"_s));
}

QString LocationSelectorField::label() const
{
    return labelFor(m_scopeType, m_name, m_services.texts());
}

QCoro::Task<> LocationSelectorField::open()
{
    QPointer<LocationSelectorField> self(this);
    const std::optional<QVariantMap> picked =
        co_await LocationSelectorDialog::show(this, m_services, m_scopeType, m_id, m_name);
    // The field may be destroyed while the sheet is open, so no member may be touched after the
    // wait before this check.
    if (!self || !picked)
        co_return;
    m_scopeType = picked->value(u"scope"_s).toString();
    m_id = picked->value(u"id"_s).toLongLong();
    m_name = picked->value(u"name"_s).toString();
    m_label->setText(label());
    // Called last, so a callback that reads the field already finds the new choice.
    if (m_onSelected)
        m_onSelected(*m_scopeType, *m_id, *m_name);
}

bool LocationSelectorField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_row && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        // The returned task is not awaited: the handler goes back to the event loop while the
        // sheet stays open.
        open();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace tolvane::ui
