/*
 * Puts the shared list view into a sheet that ends with one chosen location. The static show
 * builds the dialog and its header, hands both to AppDialogs and waits for the result. The list
 * reports back by two signals: a picked level goes through the state's deferred change and
 * rebuilds the list, and a chosen option closes the sheet with a map, which is what show returns.
 */
#include "ui/selectors/locationselectordialog.h"

#include "locale/numberforms.h"

#include "locale/translations.h"
#include "ui/appdialogs.h"
#include "engine/widgets/look.h"
#include "ui/screenstarts.h"
#include "ui/selectors/locationlistview.h"
#include "ui/selectors/locationtile.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::ui {

namespace {

// The button's text is the icon's name, which the icon font draws as a glyph; with another font
// the name itself would appear.
QToolButton *headerButton(char32_t codePoint, const QString &objectName, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setFont(engine::look::iconFont(24));
    button->setText(engine::look::directedIconName(engine::look::iconNameForCodePoint(codePoint)));
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoRaise(true);
    button->setStyleSheet(u"QToolButton { color:#ffffff; background:transparent; border:none; padding:4px; }"_s);
    return button;
}

} // namespace

// The header comes back without a parent, so the caller has to place it. Each button keeps its own
// copy of onClose, which is called unchecked and must not be empty.
QWidget *selectorHeader(const QString &title, bool withBack, std::function<void()> onClose)
{
    auto *header = new QWidget;
    header->setObjectName(u"SelectorHeader"_s);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(withBack ? 8 : 16, 0, 8, 4);
    if (withBack) {
        QToolButton *back = headerButton(0xe092, u"BackButton"_s, header);
        QObject::connect(back, &QToolButton::clicked, header, [onClose] { onClose(); });
        row->addWidget(back);
    }
    QFont titleFont = engine::look::font(12, QFont::Bold);
    // Replaces the size given to look::font, since a QFont holds either a point or a pixel size.
    titleFont.setPixelSize(18);
    auto *titleLabel = engine::look::textLabel(title, titleFont, engine::look::OnSurface, header);
    titleLabel->setObjectName(u"HeaderTitle"_s);
    titleLabel->setWordWrap(false);
    // The stretch gives the title all spare width and so keeps the close button at the right edge.
    row->addWidget(titleLabel, 1);
    QToolButton *close = headerButton(0xe16a, u"CloseButton"_s, header);
    QObject::connect(close, &QToolButton::clicked, header, [onClose] { onClose(); });
    row->addWidget(close);
    return header;
}

// The services reference is read only before the wait, where the dialog copies it, so it need not
// outlive the first suspension.
QCoro::Task<std::optional<QVariantMap>> LocationSelectorDialog::show(QWidget *context,
                                                                     const SelectorServices &services,
                                                                     std::optional<QString> scopeType,
                                                                     std::optional<qint64> id,
                                                                     std::optional<QString> name)
{
    Q_UNUSED(name) // carried for the callers; the highlight goes by type and id
    const int screenHeight = context && context->window() ? context->window()->height() : 900;
    auto *dialog = new LocationSelectorDialog(services, std::move(scopeType), id, screenHeight);
    AppDialogOptions options;
    options.minTopOffset = 80;
    options.cornerRadius = 16;
    options.backgroundColor = engine::look::Surface;
    options.header = dialog->createHeader();
    // The sheet starts 30 percent down: 240 for a window 800 high, or 270 with the fallback height
    // of 900.
    const double topOffset = 0.3 * screenHeight;
    co_return co_await AppDialogs::show<QVariantMap>(dialog, context, topOffset, std::move(options));
}

LocationSelectorDialog::LocationSelectorDialog(const SelectorServices &services, std::optional<QString> scopeType,
                                               std::optional<qint64> id, int screenHeight, QWidget *parent)
    : QWidget(parent), m_services(services), m_highlightType(scopeType), m_highlightId(id)
{
    setObjectName(u"LocationSelectorDialog"_s);
    // Replaces a missing translations object in the dialog's own copy first, because the texts
    // below and the list view use it.
    if (!m_services.translations)
        m_services.translations = locale::Translations::identity();
    m_state.level = scopeType ? locations::levelForScopeType(*scopeType) : starts::LocationSelectorStart{}.level;
    // The heading callback captures this shared pointer by value, which keeps the translations
    // alive after the constructor returns.
    const std::shared_ptr<const locale::Translations> t = m_services.translations;
    LocationListTexts texts;
    texts.searchHint = t->translate(u"scopeSelector.searchByNameOrId"_s);
    texts.resultsHeading = [t](int count) -> QString {
        return t->translate(u"scopeSelector.searchResults"_s, {{u"count"_s, locale::integerText(count)}});
    };
    texts.noMatchesTitle = t->translate(u"scopeSelector.noMatchesFound"_s);
    texts.noMatchesHint = t->translate(u"scopeSelector.tryDifferentSearchTerm"_s);
    texts.emptyTitle = t->translate(u"scopeSelector.noItemsFound"_s);
    texts.emptyHint = t->translate(u"scopeSelector.tryDifferentSearch"_s);
    texts.levelLabel = &locations::levelLabel;
    // Reads the members at each call, so a cleared or changed highlight shows the next time tiles
    // are made. Both type and id must match, as ids are compared within one kind only.
    auto highlighted = [this](const LocationOption &option) {
        return m_highlightType && m_highlightId && option.scopeType == *m_highlightType && option.id == *m_highlightId;
    };
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The view keeps references to the services and the state, so it gets the dialog's members and
    // not the constructor's parameters.
    m_list = new LocationListView(m_services, m_state, std::move(texts), highlighted, screenHeight, nullptr, this);
    column->addWidget(m_list);
    connect(m_list, &LocationListView::levelPicked, this, &LocationSelectorDialog::changeLevel);
    connect(m_list, &LocationListView::optionChosen, this, &LocationSelectorDialog::choose);
}

QWidget *LocationSelectorDialog::createHeader()
{
    // The header lives outside this widget, so its buttons may be pressed when the dialog is gone;
    // the guarded pointer then makes the press do nothing.
    QPointer<LocationSelectorDialog> self(this);
    return selectorHeader(m_services.texts().translate(u"entitySelector.selectLocation"_s), true, [self] {
        if (self)
            AppDialogs::close(self);
    });
}

void LocationSelectorDialog::changeLevel(const QString &level)
{
    // Passing the dialog as owner drops a pending change when the sheet is destroyed. The
    // highlight is cleared between the two rebuilds, so the first still draws it and the second
    // does not.
    m_state.changeLevel(
        this, level,
        [this] {
            m_highlightType.reset();
            m_highlightId.reset();
        },
        [this] { m_list->rebuild(); });
}

void LocationSelectorDialog::choose(const LocationOption &option)
{
    m_highlightType = option.scopeType;
    m_highlightId = option.id;
    // LocationSelectorField reads these three keys by name, so a renamed key must change there
    // too.
    AppDialogs::close(this, QVariantMap{{u"scope"_s, option.scopeType}, {u"id"_s, option.id}, {u"name"_s, option.name}});
}

} // namespace tolvane::ui
