#pragma once

#include <optional>

#include <QList>
#include <QPointer>
#include <QString>

#include "app/data/models/ventes/app_vente_resume.h"
#include "app/presentation/widgets/ecrans/ecran_solde_dette.h"

struct AppClient;
struct AppRemboursementDette;

// "Créance client" of one file, from the backend: the name ("nomClient"), "Solde de créance"
// ("soldeCreance"), the folded sections "Voir les ventes non totalement soldées" ("sectionVentes", read
// once: "listeVentes", "aucuneVente", "noteLimite", "erreurVentes") and "Voir l'historique des
// remboursements" ("sectionHistorique": "listeRemboursements" with "Générer le reçu" per row,
// "aucunRemboursement"), the error text ("erreurEcran") and, with enregistrer_remboursement_creance and a
// receivable above 0, "Enregistrer un remboursement" ("boutonRembourser"). A progress indicator while no
// file is received; needs voir_solde_creance.
class CreanceDetailScreen final : public EcranSoldeDette
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CreanceDetailScreen)

public:
    CreanceDetailScreen(Conteneur& conteneur, QString clientId, QWidget* parent = nullptr);
    ~CreanceDetailScreen() override;

    const std::optional<QString>& recuEnCours() const { return m_recuEnCours; }

private:
    enum class EtatVentes { aLire, enCours, lues, echec };

    void construire(Lecteur& l) override;
    QWidget* corps(Lecteur& l, const QString& boutiqueId, const AppClient& client, bool peutRembourser);
    QWidget* sectionVentes(QWidget* parent);
    QWidget*
    sectionHistorique(Lecteur& l, const QString& boutiqueId, const AppClient& client, QWidget* parent);
    QCoro::Task<> lireVentes(QString boutiqueId);
    std::optional<Ecriture> ecritureRemboursement() override;
    QCoro::Task<> genererRecu(AppRemboursementDette remboursement, AppClient client);

    QString m_clientId;
    // The decimals of the shop's currency, known before the body is built.
    int m_decimales = 0;
    EtatVentes m_etatVentes = EtatVentes::aLire;
    QList<AppVenteResume> m_ventes;
    int m_ventesLues = 0;
    QString m_erreurVentes;
    bool m_ventesOuvertes = false;
    bool m_historiqueOuvert = false;
    std::optional<QString> m_recuEnCours;
};
