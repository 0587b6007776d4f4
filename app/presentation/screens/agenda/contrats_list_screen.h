#pragma once

#include <optional>

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include "app/data/models/agenda/app_contrat.h"
#include "platform/state/flux.h"
#include "platform/state/vue_observatrice.h"

class QPushButton;
class QVBoxLayout;
class SelecteurEmploye;

// "Contrats": the shop's contracts newest first (an undated one as of 1 January 2000), those of the user
// alone unless he sees everybody's (then the collaborator picker "selecteurEmploye"), the search box
// ("rechercheContrats": title, client, dd/MM/yyyy date), one card per contract ("carteContrat": title
// "titreContrat", client "clientContrat", status chip "statutContrat") opening its detail, "Aucun
// contrat." ("aucunContrat") and "+" ("boutonNouveauContrat").
class ContratsListScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ContratsListScreen)

public:
    explicit ContratsListScreen(Conteneur& conteneur, QWidget* parent = nullptr);
    ~ContratsListScreen() override;

protected:
    void resizeEvent(QResizeEvent* evenement) override;

private:
    void lire(Lecteur& l);
    QCoro::Task<> _chargerClients(QString boutiqueId);
    void suivre(const QString& boutiqueId);
    void afficher();
    QString _nomClient(const AppContrat& contrat) const;
    QWidget* carte(const AppContrat& contrat, QWidget* parent);

    std::optional<QString> m_boutique;
    std::optional<bool> m_permis;
    bool m_tousVisibles = false;
    QString m_uid;
    std::optional<QHash<QString, QString>> m_nomsClients;
    std::optional<QList<AppContrat>> m_contrats;
    std::optional<QString> m_employeChoisi;
    Abonnement m_abonnement;
    QPointer<QWidget> m_corps;
    QVBoxLayout* m_zoneCorps = nullptr;
    SelecteurEmploye* m_selecteur = nullptr;
    QPushButton* m_ajouter = nullptr;
};
