#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QPointer>
#include <QString>

#include "app/data/models/money/app_mouvement_tresorerie.h"
#include "app/presentation/widgets/ecrans/suivi_liste_paginee.h"
#include "platform/state/abonnement.h"
#include "platform/state/vue_observatrice.h"
#include "platform/values/nombre.h"

class ListSearchField;
class MessageRechercheLimitee;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

// "Trésorerie": the bank balance live on the shop document ("soldeBancaire"), then the movements page by
// page, newest first (an undated one as of 1 January 2000): the search box ("rechercheMouvements"), one row
// per movement ("ligneMouvement": "comptesMouvement", "montantMouvement", "motifMouvement",
// "notesMouvement", "lienReception", "dateMouvement"); "Aucun mouvement de trésorerie."
// ("aucunMouvement"); "+" ("boutonNouveauMouvement"). Needs voir_tableau_bord_financier of finance.
class TresorerieScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TresorerieScreen)

public:
    explicit TresorerieScreen(Conteneur& conteneur, QWidget* parent = nullptr);
    ~TresorerieScreen() override;

protected:
    void resizeEvent(QResizeEvent* evenement) override;

private:
    void construire(Lecteur& l);
    void installerListe(const QString& boutiqueId);
    void suivreSolde(const QString& boutiqueId);
    void fermerListe();
    void remplacerCorps(QWidget* corps, QString genre);
    QWidget* corpsListe();
    void afficherMouvements();
    void afficherSolde(Nombre solde);
    QWidget* ligne(const AppMouvementTresorerie& mouvement, QWidget* parent) const;

    SuiviListePaginee<AppMouvementTresorerie> m_suiviListe;
    Abonnement m_suiviSolde;
    Nombre m_solde;      // as stored
    int m_decimales = 0; // of the shop's currency

    QHBoxLayout* m_barre = nullptr;
    QVBoxLayout* m_zoneCorps = nullptr;
    QPointer<QWidget> m_corps;
    QString m_genreCorps;
    QPointer<QLabel> m_soldeTexte;
    QPointer<ListSearchField> m_recherche;
    QPointer<QLabel> m_vide;
    QPointer<MessageRechercheLimitee> m_limite;
    QPushButton* m_ajouter = nullptr;
};
