/*
 * Turns a stored sale into one ESC/POS job and sends it to the thermal printer chosen for the shop
 * on this device. imprimer reads that choice, connects, has _genererBytesTicket build the receipt,
 * then sends the bytes; what goes wrong from the connection onwards comes back as a failed result
 * with a message. The receipt is written strictly top to bottom into a single GenerateurEscPos,
 * which the helpers of the unnamed namespace receive by reference, so the order of the calls is
 * the order on paper. The two widths of each row add up to 12.
 */
#include "app/core/services/documents/thermal_print_service_native.h"

#include <algorithm>
#include <memory>

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include "app/core/repositories/ventes/vente_champs.h"
#include "app/core/services/documents/imprimante_locale_service.h"
#include "app/core/services/documents/pdf_generation_service.h"
#include "app/core/utils/texte/devise_utils.h"
#include "app/core/utils/ventes/recap_totaux.h"
#include "app/data/models/caisse/app_infos_facturation.h"
#include "app/data/models/reference/app_devise.h"
#include "app/data/models/ventes/app_vente_resume.h"
#include "app/domain/entities/lecture_champs.h"
#include "platform/escpos/generateur_escpos.h"
#include "platform/printers/service_imprimantes.h"

namespace
{

constexpr int largeurLogo = 200;

const QString quoiLigne = QStringLiteral("Ligne de vente");
const QString quoiPaiement = QStringLiteral("Paiement");

// Callers dereference the optional only after this has returned true, so absent and empty text are
// both skipped without a separate test.
bool renseigne(const std::optional<QString>& texte)
{
    return texte && !texte->isEmpty();
}

// The match is exact, capitals included. An absent value or any other text gives no type, and the
// printer handle is then built without one.
std::optional<ConnexionImprimante> typeConnexion(const std::optional<QString>& connexion)
{
    if (connexion == QStringLiteral("USB"))
        return ConnexionImprimante::usb;
    if (connexion == QStringLiteral("BLE"))
        return ConnexionImprimante::ble;
    if (connexion == QStringLiteral("NETWORK"))
        return ConnexionImprimante::reseau;
    return std::nullopt;
}

ThermalPrintResult echec(const QString& message)
{
    return {false, message};
}

// Each sale line takes a name line and then a row with the detail on the left and the net amount
// on the right. The discount applies to the whole line, not to each unit: quantity 3 at 500 with a
// discount of 100 shows 3 x 500 (-100) and 1400. A missing field counts as zero, or as empty text
// for the name.
void lignesArticles(GenerateurEscPos& ticket, const AppVenteResume& vente, const AppDevise& devise)
{
    for (const Carte& ligne : vente.lignes) {
        const QString nom = lireTexte(ligne, QStringLiteral("nom_article"), QString(), quoiLigne);
        const Nombre qte = lireNombre(ligne, QStringLiteral("qte"), Nombre(0), quoiLigne);
        const Nombre prix = lireNombre(ligne, QStringLiteral("prix_unitaire"), Nombre(0), quoiLigne);
        const Nombre remise = lireNombre(ligne, QStringLiteral("remise_ligne"), Nombre(0), quoiLigne);
        QString detail = qte.texte() + QStringLiteral(" x ") + formaterMontant(prix, devise);
        // A zero discount is left out of the detail, although the amount below subtracts it all
        // the same.
        if (remise > Nombre(0))
            detail += QStringLiteral(" (-") + formaterMontant(remise, devise) + u')';
        ticket.texte(nom);
        ticket.rangee(
            {{detail, 8}, {formaterMontant(prix * qte - remise, devise), 4, AlignementEscPos::droite}});
    }
}

// The rows and their order come from construireRecapTotaux; this function only lays them out.
// Deductions get a minus sign in front of the formatted amount.
void recap(GenerateurEscPos& ticket, const AppVenteResume& vente, const AppDevise& devise)
{
    // construireRecapTotaux takes a Liste of values, so each tax-rate map is wrapped in one first.
    Liste groupes;
    for (const Carte& groupe : vente.tvaParTaux)
        groupes.emplace_back(groupe);
    const QList<LigneRecapTotaux> lignes = construireRecapTotaux(
        vente.avecTva, vente.baseHt, vente.montantTva, vente.remiseGlobale, vente.totalTtc, groupes);
    for (const LigneRecapTotaux& ligne : lignes) {
        const QString montant =
            (ligne.deduction ? QStringLiteral("-") : QString()) + formaterMontant(ligne.montant, devise);
        // The bold row is printed as TOTAL whatever its own label says, and its columns are split
        // 6 and 6 instead of 7 and 5.
        if (ligne.gras)
            ticket.rangee({{QStringLiteral("TOTAL"), 6, AlignementEscPos::gauche, true},
                           {montant, 6, AlignementEscPos::droite, true}});
        else
            ticket.rangee({{ligne.libelle, 7}, {montant, 5, AlignementEscPos::droite}});
    }
}

// Prints one row per payment, then the amount still owed. That balance is not summed from the rows
// printed here: it comes from reglementVente, worked out with the currency's number of decimals.
void paiements(GenerateurEscPos& ticket, const AppVenteResume& vente, const AppDevise& devise)
{
    for (const Carte& paiement : vente.paiements) {
        const QString mode = lireTexte(paiement, QStringLiteral("mode"), QString(), quoiPaiement);
        const Nombre montant = lireNombre(paiement, QStringLiteral("montant"), Nombre(0), quoiPaiement);
        ticket.rangee({{PdfGenerationService::_libelleMode(mode), 8},
                       {formaterMontant(montant, devise), 4, AlignementEscPos::droite}});
    }
    const Nombre solde = vente_champs::reglementVente(vente, devise.decimales).impaye.versNombre();
    // A balance of zero or below prints nothing, so a settled sale ends with its payment rows.
    if (solde > Nombre(0))
        ticket.texte(QStringLiteral("Solde restant : ") + formaterMontant(solde, devise));
}

// Every block here is optional and brings its own rule, so a sale without notes, slogan or
// conditions leaves no stray line at the bottom.
void pied(GenerateurEscPos& ticket, const AppVenteResume& vente, const AppInfosFacturation& infos)
{
    // Notes need both the sale's display flag and some text that is not blank. Trimming serves the
    // test only; the notes are printed as they were stored.
    if (vente.afficherNotesFacture && vente.notes && !vente.notes->trimmed().isEmpty()) {
        ticket.regle();
        ticket.texte(QStringLiteral("Notes :"), AlignementEscPos::gauche, true);
        ticket.texte(*vente.notes);
    }
    const bool slogan = renseigne(infos.slogan) && infos.affichageTicket.slogan;
    const bool conditions = renseigne(infos.conditionsVente) && infos.affichageTicket.conditionsVente;
    // The slogan and the conditions share one rule, drawn when at least one of them follows.
    if (slogan || conditions)
        ticket.regle();
    if (slogan)
        ticket.texte(*infos.slogan, AlignementEscPos::centre);
    if (conditions)
        ticket.texte(*infos.conditionsVente, AlignementEscPos::centre);
}

} // namespace

ThermalPrintService::ThermalPrintService(StockageSecurise& stockage, ServiceImprimantes& imprimantes)
    : m_stockage(stockage)
    , m_imprimantes(imprimantes)
{
}

// The arguments are taken by value because the coroutine suspends several times and must own them
// until the receipt is built. Connecting first means that an unreachable printer is reported
// before any logo is downloaded. The same handle serves for the connection and the sending.
QCoro::Task<ThermalPrintResult> ThermalPrintService::imprimer(QString boutiqueId,
                                                              AppDevise devise,
                                                              AppInfosFacturation infos,
                                                              QString nomBoutique,
                                                              QString nomClient,
                                                              std::optional<QString> typeImprimante,
                                                              AppVenteResume vente)
{
    ImprimanteLocaleService choix(m_stockage);
    QCoro::Task<std::optional<AppImprimanteLocale>> lecture = choix.lire(boutiqueId);
    const std::optional<AppImprimanteLocale> imprimante = co_await std::move(lecture);
    if (!imprimante)
        co_return echec(QStringLiteral("Aucune imprimante thermique configurée sur cet appareil."));

    // Declared outside the try block so that the three handlers only fill in the reason, and the
    // single return at the end puts the common prefix before it.
    QString erreur;
    try {
        const PoigneeImprimante poignee(imprimante->id, typeConnexion(imprimante->connexion),
                                        imprimante->nom.value_or(QString()));
        QCoro::Task<> connexion = m_imprimantes.connecter(poignee);
        co_await std::move(connexion);
        // The receipt data is moved because nothing after this step reads it; only the handle and
        // the bytes are still needed.
        QCoro::Task<QByteArray> construction =
            _genererBytesTicket(std::move(devise), std::move(infos), std::move(nomBoutique),
                                std::move(nomClient), std::move(typeImprimante), std::move(vente));
        const QByteArray octets = co_await std::move(construction);
        QCoro::Task<> envoi = m_imprimantes.envoyer(poignee, octets);
        co_await std::move(envoi);
        co_return ThermalPrintResult{true, std::nullopt};
    } catch (const Erreur& e) {
        erreur = e.message();
    } catch (const std::exception& e) {
        erreur = QString::fromUtf8(e.what());
    } catch (...) {
        erreur = QStringLiteral("erreur inconnue");
    }
    co_return echec(QStringLiteral("Erreur d'impression : ") + erreur);
}

// Builds the whole receipt in memory, in the order shop, sale, articles, totals, payments, footer,
// and returns the bytes only after the cut command. It contacts no printer; the only outside
// access is the logo download.
QCoro::Task<QByteArray> ThermalPrintService::_genererBytesTicket(AppDevise devise,
                                                                 AppInfosFacturation infos,
                                                                 QString nomBoutique,
                                                                 QString nomClient,
                                                                 std::optional<QString> typeImprimante,
                                                                 AppVenteResume vente)
{
    GenerateurEscPos ticket(typeImprimante == QStringLiteral("thermique_80") ? PapierEscPos::mm80
                                                                             : PapierEscPos::mm58);
    // Nothing is downloaded when the logo is switched off. A logo that cannot be had is simply
    // left out, and the receipt starts with the shop name.
    if (infos.affichageTicket.logo) {
        QCoro::Task<std::optional<QImage>> chargement = _telechargerEtDecoderLogo(infos.logoUrl);
        const std::optional<QImage> logo = co_await std::move(chargement);
        if (logo)
            ticket.image(*logo);
    }
    ticket.texte(nomBoutique, AlignementEscPos::centre, true);
    if (renseigne(infos.adresse))
        ticket.texte(*infos.adresse, AlignementEscPos::centre);
    if (renseigne(infos.telephoneContact))
        ticket.texte(*infos.telephoneContact, AlignementEscPos::centre);
    // The tax number appears only on a sale made with VAT, even when the shop has one on record.
    if (vente.avecTva && renseigne(infos.siretNui))
        ticket.texte(QStringLiteral("N° fiscal : ") + *infos.siretNui, AlignementEscPos::centre);
    ticket.regle();

    ticket.texte(vente.numFacture, AlignementEscPos::gauche, true);
    if (vente.date)
        ticket.texte(PdfGenerationService::_formaterDate(vente.date->toLocalTime()));
    ticket.texte(QStringLiteral("Client : ") + nomClient);
    ticket.regle();

    lignesArticles(ticket, vente, devise);
    ticket.regle();
    recap(ticket, vente, devise);
    ticket.avance(1);
    paiements(ticket, vente, devise);
    pied(ticket, vente, infos);
    // The feed must come before the cut, so that blank paper separates the last printed line from
    // the cut edge.
    ticket.avance(2);
    ticket.couper();
    co_return ticket.octets();
}

// Waits for the full answer, decodes it and scales it to the fixed width. Each way of failing
// gives an empty result instead of an exception, which lets the receipt be printed without a logo.
QCoro::Task<std::optional<QImage>>
ThermalPrintService::_telechargerEtDecoderLogo(std::optional<QString> adresse)
{
    if (!adresse || adresse->isEmpty())
        co_return std::nullopt;
    QNetworkAccessManager client;
    QNetworkRequest requete{QUrl(*adresse)};
    // The reply is handed to deleteLater instead of being deleted on the spot, since the coroutine
    // may resume from one of the reply's own signals. It is declared after the manager and so is
    // released before the manager goes.
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reponse(
        client.get(requete), [](QNetworkReply* r) { r->deleteLater(); });
    co_await reponse.get();
    if (reponse->error() != QNetworkReply::NoError ||
        reponse->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        co_return std::nullopt;
    const QImage image = QImage::fromData(reponse->readAll());
    // The width is a divisor below, so it must be above zero.
    if (image.isNull() || image.width() <= 0)
        co_return std::nullopt;
    // Keeps the proportions: 400 x 100 becomes 200 x 50, and a small 100 x 50 image grows to 200 x
    // 100. A very flat image such as 1000 x 2 would round to a height of 0, so at least 1 is kept.
    const int hauteur =
        std::max(1, qRound(image.height() * static_cast<double>(largeurLogo) / image.width()));
    co_return image.scaled(largeurLogo, hauteur, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
