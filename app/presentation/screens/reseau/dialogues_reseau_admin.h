#pragma once

#include <exception>
#include <optional>

#include <QDialog>
#include <QList>
#include <QString>

#include "app/data/repositories/reseau/reseau_repository.h"
#include "app/domain/entities/app_pays.h"
#include "platform/values/nombre.h"

class AppTextField;
class QComboBox;
class QLabel;
class SearchSelectField;
struct AppActeurReseau;
struct AppBoutiqueParrainage;

// The operators' dialogs over the network's actors. Each validates its entries in order when confirmed
// ("valider"): a failed check writes its message in "erreurDialogue" and keeps the dialog open; a passed
// one accepts it, and the entries are then read from the dialog.

// "Créer un acteur réseau": "choixType", "champParent", "champNom", "champEmail", "champMotDePasse",
// "choixPays", "champRegion", "champVille", "champAdresse", "champTelephone". Changing the type drops the
// chosen parent. Given a child type instead of the actors, "Créer un <libellé>" has neither the type nor
// the parent: the backend attaches the new actor below the caller.
class DialogueCreerActeur final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialogueCreerActeur)

public:
    DialogueCreerActeur(const QList<AppActeurReseau>& acteurs,
                        QList<AppPays> pays,
                        QWidget* parent = nullptr);
    DialogueCreerActeur(QString typeEnfant,
                        const QString& libelleType,
                        QList<AppPays> pays,
                        QWidget* parent = nullptr);

    // The new actor as typed, its country the effective one of the choice.
    NouvelActeurReseau acteur() const;
    // The ISO code chosen in the list; empty when nothing is chosen.
    QString codePaysChoisi() const;

private:
    void construire(const QString& titre, const QList<AppActeurReseau>* acteurs);
    void confirmer();

    QList<AppPays> m_pays;
    QString m_typeEnfant;
    std::optional<QString> m_parent;
    QComboBox* m_type = nullptr;
    SearchSelectField* m_champParent = nullptr;
    AppTextField* m_nom = nullptr;
    AppTextField* m_email = nullptr;
    AppTextField* m_motDePasse = nullptr;
    QComboBox* m_choixPays = nullptr;
    AppTextField* m_region = nullptr;
    AppTextField* m_ville = nullptr;
    AppTextField* m_adresse = nullptr;
    AppTextField* m_telephone = nullptr;
    QLabel* m_erreur = nullptr;
};

// "Créditer un bonus": "champActeur", "champMontant", "champNotes".
class DialogueCrediterBonus final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialogueCrediterBonus)

public:
    DialogueCrediterBonus(const QList<AppActeurReseau>& acteurs, QWidget* parent = nullptr);

    QString acteurId() const { return m_acteur.value_or(QString()); }
    Nombre montant() const { return m_montant; }
    std::optional<QString> notes() const;

private:
    void confirmer();

    std::optional<QString> m_acteur;
    Nombre m_montant;
    SearchSelectField* m_champActeur = nullptr;
    AppTextField* m_champMontant = nullptr;
    AppTextField* m_notes = nullptr;
    QLabel* m_erreur = nullptr;
};

// "Associer une boutique à un dealer": "champBoutique", "champDealer" (the actors of type dealer) and the
// red "avertissementParrain" while the chosen shop has a sponsor.
class DialogueAssocierBoutique final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialogueAssocierBoutique)

public:
    DialogueAssocierBoutique(QList<AppBoutiqueParrainage> boutiques,
                             const QList<AppActeurReseau>& acteurs,
                             QWidget* parent = nullptr);

    QString boutiqueId() const { return m_boutique.value_or(QString()); }
    QString dealerId() const { return m_dealer.value_or(QString()); }

private:
    void actualiser();
    void confirmer();

    QList<AppBoutiqueParrainage> m_boutiques;
    std::optional<QString> m_boutique;
    std::optional<QString> m_dealer;
    SearchSelectField* m_champBoutique = nullptr;
    SearchSelectField* m_champDealer = nullptr;
    QLabel* m_avertissement = nullptr;
    QLabel* m_erreur = nullptr;
};

// The failure text of an actor creation: "Cet email est déjà utilisé par un autre compte." for an
// already-exists refusal, else the server's message or "Erreur lors de la création.", or "Erreur : "
// and the text of any other failure.
QString messageEchecCreationActeur(std::exception_ptr erreur);

// The actor type labels of the console, in order; a type outside them is shown as it is.
const QList<std::pair<QString, QString>>& libellesTypesActeur();
QString libelleTypeActeur(const QString& type);
