#pragma once

#include <optional>

#include <QList>
#include <QPointer>
#include <QString>

#include "app/data/models/stock/app_inventaire.h"
#include "app/presentation/widgets/ecrans/suivi_liste_boutique.h"
#include "platform/state/flux.h"
#include "platform/state/vue_observatrice.h"

class ListSearchField;
class QPushButton;
class QVBoxLayout;
class SelecteurEmploye;

// The shop's inventories ("Inventaires"), newest first (an undated one as of 1 January 2000): the
// collaborator picker ("selecteurEmploye") for those who see everybody's, the search box, one card per
// inventory ("carteInventaire": type, date, status badge "badgeStatut" in its colour) opening its counting
// while "en_cours" and its gaps otherwise; "Aucun inventaire." ("aucunInventaire"); "+"
// ("boutonNouvelInventaire") with creer_session_inventaire.
class InventairesListScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InventairesListScreen)

public:
    explicit InventairesListScreen(Conteneur& conteneur, QWidget* parent = nullptr);
    ~InventairesListScreen() override;

    static QString libelleType(const QString& type);
    static QRgb couleurStatut(const QString& statut);

private:
    void lire(Lecteur& l);
    void afficher();
    void remplacerCorps(QWidget* corps);
    QWidget* carte(const AppInventaire& inventaire, QWidget* parent);

    SuiviListeBoutique<AppInventaire> m_inventaires{[this] { afficher(); }};
    std::optional<QString> m_employeChoisi;
    bool m_pret = false;
    bool m_tousVisibles = false;
    bool m_historiqueEnCours = false;
    QString m_uid;
    QPointer<QWidget> m_corps;
    QVBoxLayout* m_zoneCorps = nullptr;
    SelecteurEmploye* m_selecteur = nullptr;
    QPushButton* m_ajouter = nullptr;
};
