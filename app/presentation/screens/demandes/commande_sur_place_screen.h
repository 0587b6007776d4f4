#pragma once

#include <optional>

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>

#include "app/domain/entities/app_jeton_sur_place.h"
#include "platform/state/vue_observatrice.h"

class QVBoxLayout;
enum class AppTypeCompte;

// The owner's tablets for on-site ordering (/commande-sur-place): "ajouterTablette", the cards
// "carteJeton" with "revoquerJeton", the texts "maximumTablettes", "aucuneTablette", "erreurSurPlace",
// "modeInactif", and "reessayerSurPlace" after a failed first load. Other accounts see "accesReserve".
class CommandeSurPlaceScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CommandeSurPlaceScreen)

public:
    explicit CommandeSurPlaceScreen(Conteneur& conteneur, QWidget* parent = nullptr);

private:
    void afficher();
    QWidget* construireListe();
    QWidget* carteJeton(const AppJetonSurPlace& jeton, QWidget* parent);
    int actifs() const;

    QCoro::Task<> charger();
    QCoro::Task<> ajouter();
    QCoro::Task<> revoquer(AppJetonSurPlace jeton);

    std::optional<QString> m_boutiqueId;
    bool m_profilCharge = false;
    std::optional<AppTypeCompte> m_type;
    bool m_chargement = true;
    std::optional<bool> m_actif;
    QList<AppJetonSurPlace> m_jetons;
    std::optional<QString> m_erreur;
    bool m_action = false;
    bool m_premierChargement = false;
    QVBoxLayout* m_colonne = nullptr;
    QPointer<QWidget> m_corps;
};

// A token's date as the documents write dates (dd/MM/yyyy HH:mm).
QString dateJetonSurPlace(const QDateTime& date);
// The label of a new tablet (2 to 40 characters once trimmed), or none when cancelled.
QCoro::Task<std::optional<QString>> demanderLibelleTablette(QWidget* parent);
// The window of a new token: the link (or the bare token), "Copier", and "Fermer", its only way out.
QCoro::Task<> montrerJetonCree(QWidget* parent, AppJetonCree jeton);
