#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include "app/presentation/screens/clients/regles_espace_client.h"

class Conteneur;
class QLabel;
class QStackedWidget;
class QVBoxLayout;

// "Mes rendez-vous", opened over the client space: the client's appointments per linked shop
// ("boutique/{id}" headings, cards "rdv/{rdvId}" with "statut/{rdvId}", "date/{rdvId}", "employe/{rdvId}",
// "surbooking/{rdvId}", then "annuler/{rdvId}" or "delai/{rdvId}"), "aucunRdv" when there is none and
// "erreurChargement" after a failed load. Cancelling asks for confirmation, then reloads.
class MesRdvClientScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MesRdvClientScreen)

public:
    explicit MesRdvClientScreen(Conteneur& conteneur, QWidget* parent = nullptr);

    bool occupe() const { return m_chargement || m_annulation; }

private:
    QCoro::Task<> _charger();
    QCoro::Task<> _annuler(RdvClient rdv);
    void afficher();
    QWidget* carte(const RdvClient& rdv, QWidget* parent);

    Conteneur& m_conteneur;
    QStackedWidget* m_pages = nullptr;
    QLabel* m_erreur = nullptr;
    QWidget* m_liste = nullptr;
    QVBoxLayout* m_colonne = nullptr;
    bool m_chargement = true;
    bool m_annulation = false;
    QList<std::pair<QString, QList<RdvClient>>> m_rdvParBoutique;
};
