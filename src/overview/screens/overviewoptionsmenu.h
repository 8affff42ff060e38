#pragma once

#include "overview/menufacts.h"
#include "overview/screens/overviewmenuservices.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QVBoxLayout;

namespace tolvane::overview {

class MenuOptionTile;
class MenuOptionCard;

/// The content of the options menu: the farm management tiles the signed-in user's role allows and the
/// resources tiles, four to a row. Built from the role facts of the moment it is shown.
class OverviewOptionsMenu final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OverviewOptionsMenu)
public:
    explicit OverviewOptionsMenu(MenuServicesPtr services, QWidget *parent = nullptr);

    const MenuFacts &facts() const { return m_facts; }
    std::vector<MenuOptionTile *> tiles() const;
    MenuOptionTile *tile(MenuItem item) const;

private:
    QWidget *section(const QString &title, const std::vector<MenuEntry> &entries);

    MenuServicesPtr m_services;
    MenuFacts m_facts;
};

/// Which sub-menu a sheet shows.
enum class SubMenu { Settings, Finance, Guide, Staff, Flocks };

/// A sub-menu sheet's content: its entries as cards. The staff and flock sheets follow the farm data (a
/// progress indicator until it is loaded, then a header with their figures); the settings sheet follows the
/// access maps, which decide its "Delete Farm" entry.
class MenuSubSheet final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MenuSubSheet)
public:
    MenuSubSheet(MenuServicesPtr services, SubMenu kind, QWidget *parent = nullptr);

    SubMenu kind() const { return m_kind; }
    std::vector<MenuOptionCard *> cards() const;
    MenuOptionCard *card(MenuItem item) const;
    bool loading() const { return m_loading; }

private:
    void rebuild();
    QWidget *figuresPanel(const farm::FarmDataLoadedState &loaded);

    MenuServicesPtr m_services;
    SubMenu m_kind;
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_content;
    bool m_loading = false;
};

/// Opens the main menu sheet over `context`, 72 % of the window high. The scope its callers pass is
/// accepted and not used: the menu is about the farm.
QCoro::Task<> showOverviewMainMenu(QWidget *context, MenuServicesPtr services, QString scopeType = {},
                                   std::optional<qint64> scopeId = std::nullopt, QString scopeName = {});

/// Runs what a menu entry does, from a tile or card inside a menu sheet.
void runMenuItem(QWidget *context, const MenuServicesPtr &services, const MenuEntry &entry);

/// Opens a sub-menu sheet over the menu.
void openSubMenu(QWidget *context, const MenuServicesPtr &services, SubMenu kind);

/// The sheet of a feature the user's farm role does not include: a header with "noAccessWidget.title" and
/// the no-access panel of `featureCode` under `title`. Completes when it closes.
QCoro::Task<> showNoAccessSheet(QWidget *context, MenuServicesPtr services, QString title, qint64 featureCode);

/// The dialog of a farm without flocks; its button closes it, then runs `onCreate`.
QCoro::Task<> showNoFlocksDialog(QWidget *context, MenuServicesPtr services, std::function<void()> onCreate);

/// A sheet listing `flocks` under `title`; a tap on one closes it and hands its id to `onChosen`.
QCoro::Task<> showFlockPickerSheet(QWidget *context, MenuServicesPtr services, std::vector<farm::FlockSummary> flocks,
                                   std::function<void(qint64)> onChosen, QString title);

/// The sheet of the flock deletion screen over the farm's flocks and animals.
QCoro::Task<> showDeleteFlockDialog(QWidget *context, MenuServicesPtr services, std::vector<farm::FlockSummary> flocks,
                                    std::vector<farm::AnimalSummary> animals);

/// Opens `link` over `context`, else the coming-soon screen of `feature`.
void openLink(QWidget *context, const MenuServicesPtr &services, const OverviewMenuLinks::Open &link,
              const QString &feature);

/// The "common.comingSoon" snack bar for 4 s.
void showComingSoonNotice(QWidget *context, const MenuServicesPtr &services);

} // namespace tolvane::overview
