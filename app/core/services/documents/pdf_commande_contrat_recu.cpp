// The supplier-order, contract and repayment-receipt builders of PdfGenerationService.
#include "app/core/services/documents/pdf_generation_service.h"
#include "app/core/utils/texte/devise_utils.h"
#include "app/data/models/achats/app_bon_commande.h"
#include "app/data/models/agenda/app_contrat.h"
#include "app/data/models/caisse/app_infos_facturation.h"
#include "app/data/models/reference/app_devise.h"
#include "platform/pdf/document_pdf.h"

namespace
{

using S = PdfGenerationService;

// Turns a blank text into none, so that callers test once for both. A text that has content comes
// back as it is, with its outer spaces.
std::optional<QString> nonBlanc(const std::optional<QString>& texte)
{
    if (texte && !texte->trimmed().isEmpty())
        return texte;
    return std::nullopt;
}

// The table of ordered articles, with two columns, or four when prices are shown. The header, each
// row and the widths depend on the same flag and must keep the same number of cells.
ElementPdf tableauCommandeFournisseur(const AppBonCommande& commande,
                                      bool prix,
                                      const AppDevise& devise,
                                      const S::_CouleursDocument& couleurs)
{
    ElementsPdf entete{S::_celluleEnTete(QStringLiteral("Désignation"), couleurs.texteSurFond),
                       S::_celluleEnTete(QStringLiteral("Qté"), couleurs.texteSurFond)};
    if (prix) {
        entete.push_back(S::_celluleEnTete(QStringLiteral("Prix d'achat unitaire"), couleurs.texteSurFond));
        entete.push_back(S::_celluleEnTete(QStringLiteral("Total ligne"), couleurs.texteSurFond));
    }
    std::vector<ElementsPdf> rangees{std::move(entete)};
    // Line totals are printed as stored in the order, not multiplied again from quantity and unit
    // price.
    for (const AppLigneBonCommande& l : commande.lignes) {
        ElementsPdf rangee{S::_cellule(l.nomArticle), S::_cellule(l.quantite.texte())};
        if (prix) {
            rangee.push_back(S::_cellule(formaterMontant(l.prixAchatUnitaireEnc, devise)));
            rangee.push_back(S::_cellule(formaterMontant(l.sousTotalEnc, devise)));
        }
        rangees.push_back(std::move(rangee));
    }
    // One width per column: four values with prices, two without. Adding a column means extending
    // both lists along with the header and the rows.
    std::vector<double> largeurs = prix ? std::vector<double>{3, 1, 1.5, 1.5} : std::vector<double>{4, 1};
    return tableauPdf(std::move(largeurs), std::move(rangees), true, couleurs.fond, S::grisClair, 0.5);
}

} // namespace

// Builds the purchase order sent to a supplier. The theme and the logo are awaited first, then the
// sections are appended in printing order. afficherPrixAchat governs both the price columns and
// the grand total, so a copy without prices shows no amount from either.
QCoro::Task<DocumentPdf>
PdfGenerationService::_construireBcFournisseur(bool afficherPrixAchat,
                                               AppBonCommande commande,
                                               std::optional<QString> contactFournisseur,
                                               AppDevise devise,
                                               std::optional<QString> emailFournisseur,
                                               AppInfosFacturation infos,
                                               QString nomBoutique,
                                               QString nomFournisseur,
                                               std::optional<QString> telephoneFournisseur)
{
    QCoro::Task<ThemePdf> chargementTheme = _chargerTheme();
    const ThemePdf theme = co_await std::move(chargementTheme);
    QCoro::Task<std::optional<QImage>> chargementLogo = _chargerImageDepuisUrl(infos.logoUrl);
    const std::optional<QImage> logo = co_await std::move(chargementLogo);
    const _CouleursDocument couleurs = _couleursDocument(infos);
    const AppAffichageElements& affichage = infos.affichageFacture;

    ElementsPdf c = _enTeteDocument(nomBoutique, _contactsAdresseTelephone(infos),
                                    affichage.logo ? logo : std::nullopt, couleurs);
    c.push_back(_bandeauTitre(QStringLiteral("BON DE COMMANDE FOURNISSEUR"),
                              {18, true, false, couleurs.texteSurFond}, couleurs.fond));
    c.push_back(espacePdf(12));
    // A draft or cancelled order gets a large framed word under its title, so that a printed copy
    // is not taken for a valid order. Other statuses show just in the identity row.
    if (commande.estBrouillon() || commande.estAnnule()) {
        ElementPdf options;
        options.fond = grisClair;
        options.bordure = jauneSecondaire;
        options.largeurBordure = 2;
        options.rayon = 4;
        options.marges.haut = 10;
        options.marges.bas = 10;
        // Here the draft test comes first; an order that is not a draft can only be a cancelled
        // one inside this block.
        const QString mot = commande.estBrouillon() ? QStringLiteral("BROUILLON") : QStringLiteral("ANNULÉ");
        c.push_back(
            boitePdf(textePdf(mot, {26, true, false, couleurs.accent, AlignementTexte::Centre}), options));
        c.push_back(espacePdf(12));
    }

    // Provisional means that the final number is still empty while a temporary one exists. With
    // neither, the number is printed without the mention.
    const bool provisoire = commande.numeroBc.isEmpty() && commande.numeroBcProvisoire.has_value();
    ElementsPdf identite{
        textePdf(commande.numeroAffiche() + (provisoire ? QStringLiteral(" (numéro provisoire)") : QString()),
                 {12, true})};
    // The note explains the mention on the line above it and appears under the same condition.
    if (provisoire)
        identite.push_back(textePdf(
            QStringLiteral("Numéro provisoire : le numéro définitif sera attribué à la synchronisation."),
            {8}));
    if (commande.dateCreation)
        identite.push_back(textePdf(
            QStringLiteral("Date de création : ") + _formaterDateCourte(*commande.dateCreation), {9}));
    // The status is aligned with the top of the row, level with the number, since the column on
    // the left can grow to three lines.
    c.push_back(
        lignePdf({colonnePdf(std::move(identite)),
                  textePdf(_libelleStatutBcFournisseur(commande.statut), {10, true, false, couleurs.accent})},
                 AxePrincipal::Ecarte, AxeSecondaire::Debut));
    c.push_back(espacePdf(16));

    // The name is always printed; contact, telephone and e-mail each add a line when they are not
    // blank.
    ElementsPdf fournisseur{textePdf(QStringLiteral("Fournisseur"), {9, true}),
                            textePdf(nomFournisseur, {10})};
    if (const std::optional<QString> contact = nonBlanc(contactFournisseur))
        fournisseur.push_back(textePdf(QStringLiteral("Contact : ") + *contact, {9}));
    if (const std::optional<QString> telephone = nonBlanc(telephoneFournisseur))
        fournisseur.push_back(textePdf(QStringLiteral("Tél : ") + *telephone, {9}));
    if (const std::optional<QString> email = nonBlanc(emailFournisseur))
        fournisseur.push_back(textePdf(*email, {9}));
    c.push_back(_boiteArrondie(colonnePdf(std::move(fournisseur)), grisClair, 10, true));
    c.push_back(espacePdf(20));

    c.push_back(tableauCommandeFournisseur(commande, afficherPrixAchat, devise, couleurs));
    // The total is the one stored in the order, and it is hidden with the prices because it would
    // otherwise reveal them in part.
    if (afficherPrixAchat) {
        c.push_back(espacePdf(16));
        c.push_back(
            aDroitePdf(220, _ligneRecap(QStringLiteral("Total général"), commande.totalEnc, devise, true)));
    }
    // nonBlanc keeps outer spaces, so the notes are trimmed here before they are laid out.
    if (const std::optional<QString> notes = nonBlanc(commande.notes))
        for (ElementPdf& e : _notes(notes->trimmed()))
            c.push_back(std::move(e));

    DocumentPdf document(theme);
    document.ajouterFlux(FormatPage{}, std::move(c));
    co_return document;
}

// Builds a contract with its text and one box per signatory. All images are loaded before the
// layout starts, and the fixed colours are used in place of the shop's own.
QCoro::Task<DocumentPdf>
PdfGenerationService::_construireContrat(AppContrat contrat, AppInfosFacturation infos, QString nomBoutique)
{
    QCoro::Task<ThemePdf> chargementTheme = _chargerTheme();
    const ThemePdf theme = co_await std::move(chargementTheme);
    QCoro::Task<std::optional<QImage>> chargementLogo = _chargerImageDepuisUrl(infos.logoUrl);
    const std::optional<QImage> logo = co_await std::move(chargementLogo);
    // One entry per signatory, in the order of the contract and even for those who have not
    // signed, so that index i below finds the right block. The images are awaited one at a time.
    std::vector<ElementsPdf> signatures;
    for (const AppSignataire& s : contrat.signataires) {
        // No date is passed to the signature block, because the date of signing is printed below
        // with its time.
        QCoro::Task<ElementsPdf> chargement = _blocSignature(s.signatureUrl, std::nullopt);
        signatures.push_back(co_await std::move(chargement));
    }

    // The header of a contract carries the address alone, without the contact list the other
    // builders take from _contactsAdresseTelephone.
    ElementsPdf contacts;
    if (infos.adresse)
        contacts.push_back(textePdf(*infos.adresse, {9}));
    // The logo is passed on whenever it was loaded; the invoice display settings are not consulted
    // here.
    ElementsPdf c = _enTeteDocument(nomBoutique, std::move(contacts), logo, _couleursFixes());
    c.push_back(_bandeauTitre(contrat.modeleNom.toUpper(), {16, true, false, Qt::white}, bleuPrincipal));
    c.push_back(espacePdf(16));
    if (contrat.dateCreation) {
        c.push_back(textePdf(QStringLiteral("Date : ") + _formaterDateCourte(*contrat.dateCreation), {9}));
        c.push_back(espacePdf(16));
    }
    c.push_back(textePdf(contrat.contenu, {10}));
    c.push_back(espacePdf(20));
    c.push_back(textePdf(QStringLiteral("Signataires"), {11, true}));
    // Indexed instead of ranged, because the signatories and their loaded blocks are two parallel
    // lists.
    for (qsizetype i = 0; i < contrat.signataires.size(); ++i) {
        const AppSignataire& s = contrat.signataires[i];
        ElementsPdf bloc{
            textePdf(s.nomAffiche + QStringLiteral(" (") +
                         (s.estClient() ? QStringLiteral("Client") : QStringLiteral("Collaborateur")) +
                         QLatin1Char(')'),
                     {10, true})};
        // The signed state decides, not the presence of an image: for an unsigned entry the loaded
        // block is left aside and the waiting text is printed.
        if (s.estSigne()) {
            // Level 2 adds the line about the PIN code; at any other level the signature is
            // printed without a mention.
            if (s.niveauSignature == 2)
                bloc.push_back(
                    textePdf(QStringLiteral("Signature validée par code PIN (authentification forte)"), {9}));
            // The elements are moved out of the list, so each block can be used once; the loop
            // visits each signatory a single time.
            for (ElementPdf& e : signatures[static_cast<size_t>(i)])
                bloc.push_back(std::move(e));
            // Date and time on one line, the time on 24 hours with two digits: a signature at five
            // past two in the afternoon ends with "à 14:05".
            if (s.dateSignature)
                bloc.push_back(textePdf(QStringLiteral("Signé le ") + _formaterDateCourte(*s.dateSignature) +
                                            QStringLiteral(" à ") +
                                            s.dateSignature->toString(QStringLiteral("HH:mm")),
                                        {8}));
        } else {
            bloc.push_back(textePdf(QStringLiteral("En attente de signature"), {9}));
        }
        c.push_back(espacePdf(12));
        // The same test as above colours the box, green once signed and grey while waiting.
        c.push_back(
            _boiteArrondie(colonnePdf(std::move(bloc)), s.estSigne() ? vertClair : grisClair, 10, false));
    }
    for (ElementPdf& e : _piedConditionsVente(infos))
        c.push_back(std::move(e));

    DocumentPdf document(theme);
    document.ajouterFlux(FormatPage{}, std::move(c));
    co_return document;
}

// Builds the receipt for a repayment from plain values instead of a stored model, so the caller
// supplies both the amount and the balance left. Neither is checked against the other. Date, notes
// and telephone are optional.
QCoro::Task<DocumentPdf>
PdfGenerationService::_construireRecuRemboursementCreance(std::optional<QDateTime> date,
                                                          AppDevise devise,
                                                          AppInfosFacturation infos,
                                                          QString mode,
                                                          Nombre montant,
                                                          QString nomBoutique,
                                                          QString nomClient,
                                                          std::optional<QString> notes,
                                                          Nombre soldeRestant,
                                                          std::optional<QString> telephoneClient)
{
    QCoro::Task<ThemePdf> chargementTheme = _chargerTheme();
    const ThemePdf theme = co_await std::move(chargementTheme);
    QCoro::Task<std::optional<QImage>> chargementLogo = _chargerImageDepuisUrl(infos.logoUrl);
    const std::optional<QImage> logo = co_await std::move(chargementLogo);

    // As for the contract, the colours are fixed and a loaded logo is printed whatever the invoice
    // settings say.
    ElementsPdf c = _enTeteDocument(nomBoutique, _contactsAdresseTelephone(infos), logo, _couleursFixes());
    c.push_back(
        _bandeauTitre(QStringLiteral("REÇU DE PAIEMENT"), {18, true, false, Qt::white}, bleuPrincipal));
    c.push_back(espacePdf(16));
    c.push_back(_boiteClient(nomClient, std::nullopt, telephoneClient));
    c.push_back(espacePdf(20));
    c.push_back(lignePdf({textePdf(QStringLiteral("Montant remboursé"), {11}),
                          textePdf(formaterMontant(montant, devise), {16, true, false, bleuPrincipal})},
                         AxePrincipal::Ecarte, AxeSecondaire::Centre));
    c.push_back(espacePdf(12));
    c.push_back(reglePdf(0.5));
    c.push_back(espacePdf(8));
    c.push_back(textePdf(QStringLiteral("Mode de paiement : ") + _libelleMode(mode), {10}));
    if (date)
        c.push_back(textePdf(QStringLiteral("Date : ") + _formaterDate(*date), {10}));
    // nonBlanc serves as a test here, and the text is printed untrimmed. The gap sits inside the
    // condition, so blank notes leave no hole in the page.
    if (nonBlanc(notes)) {
        c.push_back(espacePdf(8));
        c.push_back(textePdf(QStringLiteral("Notes : ") + *notes, {9}));
    }
    c.push_back(espacePdf(16));
    // The balance is a strict comparison with zero: 500 left gives a red box, while 0 or a
    // negative balance gives a green one.
    c.push_back(_boiteArrondie(
        textePdf(QStringLiteral("Solde de créance restant : ") + formaterMontant(soldeRestant, devise),
                 {11, true}),
        soldeRestant > Nombre(0) ? rougeClair : vertClair, 10, false));
    for (ElementPdf& e : _piedConditionsVente(infos))
        c.push_back(std::move(e));

    DocumentPdf document(theme);
    // Like the credit note, the receipt is handed over as a single column on one page.
    document.ajouterPage(FormatPage{}, colonnePdf(std::move(c)));
    co_return document;
}
