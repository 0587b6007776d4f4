#pragma once

#include <functional>
#include <optional>

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include "app/domain/entities/app_catalogue_reglages.h"
#include "platform/state/abonnement.h"
#include "platform/state/vue_observatrice.h"

class AppTextField;
class CataloguePublicRepository;
class QVBoxLayout;
enum class AppTypeCompte;

// The owner's settings of the shop's public catalogue (/catalogue-public): the readable link
// ("champLien", "enregistrerLien") with its suggestion, the address ("adresseCatalogue", "copierAdresse",
// "partagerAdresse"), the switches "interrupteurCatalogue", "interrupteurDemandes" and
// "interrupteurWhatsapp", the number ("champWhatsapp", "enregistrerNumero"), "boutonSurPlace", and the
// messages "erreurCatalogue" and "infoCatalogue". Other accounts see "accesReserve" only.
class CataloguePublicScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CataloguePublicScreen)

public:
    explicit CataloguePublicScreen(Conteneur& conteneur, QWidget* parent = nullptr);

private:
    struct Etat {
        std::optional<QString> boutiqueId;
        bool profilCharge = false;
        std::optional<AppTypeCompte> type;
        std::optional<QString> nomBoutique;
        bool reglagesCharges = false;
        bool echecReglages = false;
        AppCatalogueReglages reglages;
    };

    void afficher();
    void remplacerCorps(QWidget* corps);
    QWidget* construireReglages();
    void remplirChamps();
    void proposerLien();
    QString adresse() const;

    QCoro::Task<> enregistrerLien();
    QCoro::Task<> enregistrerNumero();
    // The common call: busy, both messages cleared, then the operation's information or its error.
    QCoro::Task<> appeler(std::function<QCoro::Task<>(CataloguePublicRepository&, QString)> operation,
                          QString information);
    void copierAdresse();

    Etat m_etat;
    QVBoxLayout* m_colonne = nullptr;
    QPointer<QWidget> m_corps;
    AppTextField* m_lien = nullptr;
    AppTextField* m_numero = nullptr;
    bool m_lienRempli = false;
    bool m_numeroRempli = false;
    bool m_suggestionTentee = false;
    bool m_occupe = false;
    std::optional<QString> m_erreur;
    std::optional<QString> m_information;
};
