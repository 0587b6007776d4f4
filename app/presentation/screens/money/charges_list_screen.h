#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QPointer>
#include <QString>

#include "app/data/models/money/app_charge.h"
#include "app/presentation/widgets/ecrans/ecran_liste_employes.h"
#include "app/presentation/widgets/ecrans/suivi_liste_paginee.h"

class ListSearchField;
class MessageRechercheLimitee;
class QLabel;
class QPushButton;
class QVBoxLayout;

// "Charges globales": the shop's expenses page by page, newest start first; the collaborator picker
// ("selecteurEmploye") for those who see everybody's, the user's own otherwise; the search box
// ("rechercheCharges"); one card per expense ("carteCharge": "libelleCharge", "sousTitreCharge",
// "montantCharge", "badgeCharge") opening its form for those who enter expenses; "Aucune charge."
// ("aucuneCharge"); "+" ("boutonNouvelleCharge").
class ChargesListScreen final : public EcranListeEmployes
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChargesListScreen)

public:
    explicit ChargesListScreen(Conteneur& conteneur, QWidget* parent = nullptr);
    ~ChargesListScreen() override;

    // "Ponctuelle — 5/3/2025", "Mensuelle — 5/3/2025 → en cours".
    static QString sousTitre(const AppCharge& charge);

protected:
    void resizeEvent(QResizeEvent* evenement) override;

private:
    void construire(Lecteur& l) override;
    void oublierListe() override;
    void installerListe(const QString& boutiqueId, const std::optional<QString>& auteur);
    QWidget* corpsListe();
    void afficherCharges();
    QWidget* carte(const AppCharge& charge, QWidget* parent);

    bool m_saisie = false;

    SuiviListePaginee<AppCharge> m_suiviListe;

    QPointer<ListSearchField> m_recherche;
    QPointer<QLabel> m_vide;
    QPointer<MessageRechercheLimitee> m_limite;
    QPushButton* m_ajouter = nullptr;
};
