#pragma once

#include <optional>

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QString>

#include "app/data/local/tables/articles_table.h"
#include "app/data/models/stock/app_inventaire.h"
#include "platform/state/flux.h"
#include "platform/state/vue_observatrice.h"

class AppTextField;
class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

// Counting of an open inventory ("Comptage"): the search box "recherche", one card per line ("carteLigne")
// with "Quantité comptée" ("champQuantiteComptee", save "enregistrerLigne", delete "supprimerLigne") or one
// block per lot ("champQuantiteLot", "enregistrerLot") and "Total compté : …" ("totalCompte"); the eye
// button "basculerTheorique"; "Voir les écarts". A closed inventory shows "messageClos", an unknown id
// "Inventaire introuvable.". Inputs are made once per line and per lot and keep what they show. A write
// that fails shows "Erreur : " and the error as a short message.
class ComptageInventaireScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ComptageInventaireScreen)

public:
    ComptageInventaireScreen(Conteneur& conteneur, QString inventaireId, QWidget* parent = nullptr);
    ~ComptageInventaireScreen() override;

private:
    struct Carte_ {
        QWidget* carte = nullptr;
        QLabel* nom = nullptr;
        QLabel* theorique = nullptr;
        QLabel* total = nullptr;
        QWidget* lots = nullptr;
        AppTextField* quantite = nullptr;
    };

    void suivre(const QString& boutiqueId);
    void afficher();
    void afficherLignes(const AppInventaire& inventaire);
    Carte_& carteDe(const AppLigneInventaire& ligne, int rang);
    void filtrer();
    QString codeBarrePour(const QString& articleId) const;
    Nombre prixRevient(const QString& articleId) const;
    QCoro::Task<> chargerArticles(QString boutiqueId);
    QCoro::Task<> enregistrerLigne(QString articleId, QString texte);
    QCoro::Task<> enregistrerLot(QString articleId, int indexLot, QString texte);
    QCoro::Task<> supprimer(QString articleId, QString nom);
    QCoro::Task<> ecrire(std::function<QCoro::Task<>(QString boutiqueId, QString uid)> ecriture);

    QString m_inventaireId;
    std::optional<QString> m_boutiqueSuivie;
    Abonnement m_abonnement;
    bool m_listeRecue = false;
    std::optional<AppInventaire> m_inventaire;
    QList<ArticlesTableData> m_articles;
    bool m_articlesDemandes = false;
    bool m_theoriqueVisible = false;
    bool m_permisSaisie = false;
    bool m_permisSuppression = false;
    std::optional<bool> m_charge;
    QHash<QString, Carte_> m_cartes;
    QHash<QString, AppTextField*> m_saisiesLots;

    QToolButton* m_oeil = nullptr;
    QWidget* m_pageChargement = nullptr;
    QLabel* m_introuvable = nullptr;
    QWidget* m_clos = nullptr;
    QLabel* m_messageClos = nullptr;
    QWidget* m_comptage = nullptr;
    QLineEdit* m_recherche = nullptr;
    QVBoxLayout* m_listeCartes = nullptr;
};
