#pragma once

#include "ui/selectors/locationoptions.h"
#include "ui/selectors/selectorservices.h"

#include <QtWidgets/QWidget>

#include <functional>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace tolvane::ui {

/// The texts that tell the location dialog (English) from the scope dialog (translated).
struct LocationListTexts {
    QString searchHint{};
    std::function<QString(int count)> resultsHeading{};
    QString noMatchesTitle{};
    QString noMatchesHint{};
    QString emptyTitle{};
    QString emptyHint{};
    std::function<QString(const QString &level)> levelLabel{};
    /// The drop-down's hint; none when empty.
    QString levelHint{};
};

/// The list content the location and the scope dialogs share: the search field, the search results or the level
/// drop-down with its pages of five tiles, and the empty states. It reads and writes a `LocationListState` that its
/// owner keeps, follows the farm data holder, and leaves what a level change or a choice means to the owner.
class LocationTile;

class LocationListView final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocationListView)
public:
    using Highlight = std::function<bool(const LocationOption &)>;

    /// `trailing` (owned by the view) sits beside the search field; `screenHeight` sizes the result boxes.
    LocationListView(const SelectorServices &services, LocationListState &state, LocationListTexts texts,
                     Highlight isHighlighted, int screenHeight, QWidget *trailing = nullptr, QWidget *parent = nullptr);

    /// One build: the option lists from the loaded data (back to the first page) and the layout.
    void rebuild();
    /// Shows another page of the level view without a build.
    void showPage(int page);

    QLineEdit *searchField() const { return m_search; }
    QToolButton *clearButton() const { return m_clear; }
    /// The level drop-down; nullptr while searching or loading.
    QComboBox *levelBox() const { return m_levelBox; }
    /// The tiles on show (the current page, or the search results built so far).
    QList<LocationTile *> tiles() const;
    int pageCount() const;

Q_SIGNALS:
    void optionChosen(const tolvane::ui::LocationOption &option);
    void levelPicked(const QString &level);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followFarmData();
    void onSearchEdited(const QString &text);
    void clearSearch();
    QWidget *buildBody(const farm::FarmDataLoadedState *data);
    QWidget *buildResults();
    QWidget *buildLevelView();
    /// The icon and the two texts of an empty list, in a box of the list's height at the end of `holder`.
    QWidget *addEmptyState(QWidget *holder, char32_t icon, const QString &title, const QString &hint);
    void addResultTiles();
    void fillPage();
    LocationTile *makeTile(const LocationOption &option, QWidget *parent);

    const SelectorServices &m_services;
    LocationListState &m_state;
    LocationListTexts m_texts;
    Highlight m_isHighlighted;
    int m_screenHeight;
    farm::FarmDataState m_seen;

    QVBoxLayout *m_column;
    QWidget *m_searchRow;
    QLineEdit *m_search;
    QToolButton *m_clear;
    QWidget *m_body = nullptr;
    QComboBox *m_levelBox = nullptr;
    QWidget *m_pageCells = nullptr;
    QLabel *m_pageLabel = nullptr;
    QToolButton *m_previous = nullptr;
    QToolButton *m_next = nullptr;
    QScrollArea *m_resultsScroll = nullptr;
    QGridLayout *m_resultsGrid = nullptr;
    std::vector<LocationOption> m_results;
    std::size_t m_resultsShown = 0;
    QPoint m_pressAt;
};

} // namespace tolvane::ui
