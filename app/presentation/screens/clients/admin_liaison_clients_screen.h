#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "platform/values/valeur.h"

class AppTextField;
class Conteneur;
class QLabel;
class QProgressBar;
class QToolButton;
class QVBoxLayout;

// "Liaison comptes clients", for the platform's administrators: the search ("champRecherche", "Nom ou
// téléphone...", button "boutonRechercher"), the thin progress bar ("progression"), the error line
// ("erreur"), "Fiches trouvées" (rows "ligneFiche" with "Lier" or "Délier") or "Aucune fiche trouvée."
// ("aucuneFiche"), and "Comptes trouvés" (rows "ligneCompte") when the search found accounts.
class AdminLiaisonClientsScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AdminLiaisonClientsScreen)

public:
    explicit AdminLiaisonClientsScreen(Conteneur& conteneur, QWidget* parent = nullptr);

    bool occupe() const { return m_occupe; }

private:
    void definirOccupe(bool occupe);
    void afficherResultats();
    QCoro::Task<> _rechercher();
    QCoro::Task<> _lierManuellement(Carte fiche);
    QCoro::Task<> _delier(Carte fiche);
    // Runs the change, then the message and a new search; a failure goes to the error line.
    QCoro::Task<> modifier(QString fonction, Carte arguments, QString message);

    Conteneur& m_conteneur;
    AppTextField* m_recherche = nullptr;
    QToolButton* m_boutonRechercher = nullptr;
    QProgressBar* m_progression = nullptr;
    QLabel* m_erreur = nullptr;
    QVBoxLayout* m_resultats = nullptr;
    QPointer<QWidget> m_liste;
    QList<Carte> m_fiches;
    QList<Carte> m_comptes;
    bool m_occupe = false;
};
