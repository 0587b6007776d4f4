#pragma once

#include <exception>
#include <optional>

#include <QCoroTask>
#include <QList>
#include <QString>

#include "app/core/services/envoi_operation_stock.h"
#include "app/data/local/tables/articles_table.h"
#include "app/data/local/tables/emplacements_table.h"
#include "app/data/models/money/app_charge.h"
#include "app/data/models/stock/app_inventaire.h"
#include "app/domain/entities/app_type_compte.h"
#include "app/presentation/widgets/champs/search_select_item.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "platform/state/flux.h"

class BarcodeScanButton;
class Conteneur;
class Lecteur;
class QVBoxLayout;
class QLabel;
class QWidget;

// The pieces shared by the stock operation screens (entry, exit, transfer, inventories).

// The user's permission map and account type (none when the profile is unknown); none while the profile or
// the permission map is loading.
struct DroitsUtilisateur {
    Carte permissions;
    std::optional<AppTypeCompte> typeCompte;
};
std::optional<DroitsUtilisateur> droitsUtilisateur(Lecteur& l);
// Whether the user holds the action of module "stock" (an owner always does); none while the profile's
// permission map is loading.
std::optional<bool>
permissionStock(Lecteur& l, const QString& action, const QString& module = QStringLiteral("stock"));
// The centred "— Accès restreint —" ("accesRestreint").
QLabel* texteAccesRestreint(QWidget* parent);
// "Erreur : " and the failure's text: a server function's message with, when its effect is uncertain,
// its warning; any other error's text.
QString texteEchecOperation(std::exception_ptr erreur);
// Keeps the physical articles (whatever their status) and gives their picker items: the name, then
// " (" bar code ")" when it is not empty.
QList<SearchSelectItem> garderArticlesPhysiques(QList<ArticlesTableData>& articles);
// The first article whose bar code is exactly the code, none when none matches.
std::optional<QString> articleDuCode(const QList<ArticlesTableData>& articles, const QString& code);
// The inert scan button ("scanArticle"), put in the screen's title bar.
BarcodeScanButton* ajouterScanBarre(QWidget* ecran);
// The payment modes of goods bought (value, label), in their order: "liquide_caisse",
// "virement_bancaire", "credit_fournisseur", "administration".
const QList<std::pair<QString, QString>>& modesPaiementAchat();
// emplacement_prefere_id of an article's stock settings as JSON text; none when absent, null or unreadable.
std::optional<QString> emplacementPrefere(const QString& configStock);
// A date as day/month/year without leading zeros.
QString dateSansZeros(const QDate& date);

// The frame of a stock operation screen under its title bar: the loading page, "— Accès restreint —" and
// the form with its column (12 px apart), in the scrolled column.
struct CadreOperationStock {
    ColonneDefilante zone;
    QWidget* chargement = nullptr;
    QLabel* restreint = nullptr;
    QWidget* formulaire = nullptr;
    QVBoxLayout* colonne = nullptr;
};
CadreOperationStock cadreOperationStock(QWidget* ecran, const QString& titre);

// What a record shows: the success text (texteApplique, or the queued text offline) or the failure's.
struct IssueOperation {
    bool reussie = false;
    QString texte;
};
QCoro::Task<IssueOperation> envoyerOperation(EnvoiOperationStock envoi,
                                             Conteneur& conteneur,
                                             QString boutiqueId,
                                             Carte arguments,
                                             QString texteApplique);

// The first value of the shop's cached article rows, then of its location rows, the active ones kept.
struct ArticlesEtEmplacements {
    QList<ArticlesTableData> articles;
    QList<EmplacementsTableData> emplacements;
};
QCoro::Task<ArticlesEtEmplacements> lireArticlesEtEmplacements(Conteneur& conteneur, QString boutiqueId);

// The inventory of that id among the shop's inventories, at each list that arrives (none when absent).
Abonnement suivreInventaire(Conteneur& conteneur,
                            const QString& boutiqueId,
                            const QString& inventaireId,
                            std::function<void(const std::optional<AppInventaire>&)> surInventaire);

// The shop's expenses linked to that document (document_lie_type and document_lie_id), at each snapshot.
Abonnement suivreDepensesLiees(Conteneur& conteneur,
                               const QString& boutiqueId,
                               const QString& typeDocument,
                               const QString& documentId,
                               std::function<void(const QList<AppCharge>&)> surDepenses);
// The linked expenses in their column: "Total : " and their sum without decimals in total, then one
// "ligneDepense" per expense (label, amount without decimals) or "Aucune dépense associée."
// ("aucuneDepense"), in place of the column's previous rows.
void afficherDepensesLiees(QWidget* liste, QLabel* total, const QList<AppCharge>& depenses);
