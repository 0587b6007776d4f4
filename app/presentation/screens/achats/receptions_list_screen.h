#pragma once

#include <optional>

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include "app/data/models/achats/app_fournisseur.h"
#include "app/data/models/achats/app_reception.h"
#include "app/presentation/widgets/ecrans/suivi_liste_boutique.h"
#include "platform/state/flux.h"
#include "platform/state/vue_observatrice.h"

class ListSearchField;
class QVBoxLayout;

// "Historique des réceptions": the shop's stored receptions, newest first (an undated one as of 1 January
// 2000), under the search box ("rechercheReceptions"); one card per reception ("carteReception": supplier
// "fournisseurReception", "BL : …" "blReception", date "dateReception") opening its detail. Empty:
// "Aucune réception." ("aucuneReception"), or "Chargement de l'historique en cours..." during the first
// load's third phase. Requires enregistrer_reception of achats_fournisseurs.
class ReceptionsListScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReceptionsListScreen)

public:
    explicit ReceptionsListScreen(Conteneur& conteneur, QWidget* parent = nullptr);
    ~ReceptionsListScreen() override;

    // The supplier's raison_sociale, none when no loaded supplier has that id.
    static std::optional<QString> nomFournisseur(const QList<AppFournisseur>& fournisseurs,
                                                 const QString& id);

private:
    void lire(Lecteur& l);
    void afficher();
    void remplacerCorps(QWidget* corps);
    QString _nomFournisseur(const AppReception& reception) const;
    QCoro::Task<> _chargerFournisseurs();

    std::optional<bool> m_permis;
    bool m_boutique = false;
    bool m_chargementFournisseurs = true;
    bool m_historiqueEnCours = false;
    QList<AppFournisseur> m_fournisseurs;
    SuiviListeBoutique<AppReception> m_receptions{[this] { afficher(); }};
    QPointer<QWidget> m_corps;
    QPointer<ListSearchField> m_recherche;
    QVBoxLayout* m_zoneCorps = nullptr;
};
