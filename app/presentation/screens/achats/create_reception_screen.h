#pragma once

#include <optional>

#include <QCoroTask>
#include <QList>
#include <QString>

#include "app/data/models/achats/app_bon_commande.h"
#include "app/data/models/achats/app_ligne_reception.h"
#include "platform/state/vue_observatrice.h"

class AppTextField;
class BoutonOuProgression;
class CarteLigneReception;
class QComboBox;
class QLabel;
class QVBoxLayout;
class SecondaryButton;

// What a supplier delivered today against one purchase order ("Réception — <numéro>"): the delivery
// note ("champNumeroBl"), the payment mode ("champModePaiement"), the notes ("champNotes"), one
// CarteLigneReception per order line ("Lignes à réceptionner"), the red "erreur" and "Valider la
// réception". Online the reception is stored, its expenses linked and the new cost prices awaited and
// summed up; offline it is queued. Then the green "resultat" and "Retour au bon de commande"
// ("boutonRetour").
class CreateReceptionScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CreateReceptionScreen)

public:
    CreateReceptionScreen(Conteneur& conteneur, AppBonCommande bc, QWidget* parent = nullptr);
    ~CreateReceptionScreen() override;

private:
    // A line kept for the reception, with the article's name for the summary.
    struct LigneGardee {
        AppLigneReception ligne;
        QString nomArticle;
    };

    void mettreAJourEtat();
    void definirEnvoi(bool enCours);
    void definirResultat(const QString& message);
    QString modePaiement() const;
    std::optional<QString> texteOptionnel(const AppTextField* champ) const;

    QCoro::Task<> _initialiser();
    QCoro::Task<> _valider();
    QCoro::Task<> enregistrerEnLigne(QString boutiqueId, QString uid, QList<LigneGardee> gardees);
    QCoro::Task<> mettreEnFile(QString boutiqueId, QString uid, QList<AppLigneReception> lignes);

    AppBonCommande m_bc;
    std::optional<bool> m_permis;
    bool m_chargement = true;
    bool m_envoiEnCours = false;
    bool m_enregistree = false;

    QWidget* m_pageChargement = nullptr;
    QLabel* m_restreint = nullptr;
    QWidget* m_formulaire = nullptr;
    AppTextField* m_numeroBl = nullptr;
    QComboBox* m_modes = nullptr;
    AppTextField* m_notes = nullptr;
    QWidget* m_blocLignes = nullptr;
    QVBoxLayout* m_lignes = nullptr;
    QList<CarteLigneReception*> m_cartes;
    QLabel* m_erreur = nullptr;
    BoutonOuProgression* m_valider = nullptr;
    QWidget* m_blocResultat = nullptr;
    QLabel* m_resultat = nullptr;
};
