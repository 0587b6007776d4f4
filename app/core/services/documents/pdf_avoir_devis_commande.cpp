// The credit-note, quote and client-order builders of PdfGenerationService.
#include "app/core/services/documents/pdf_generation_service.h"
#include "app/core/utils/texte/devise_utils.h"
#include "app/core/utils/ventes/recap_totaux.h"
#include "app/data/models/caisse/app_infos_facturation.h"
#include "app/data/models/reference/app_devise.h"
#include "app/data/models/ventes/app_avoir.h"
#include "app/data/models/ventes/app_bon_commande_client.h"
#include "app/data/models/ventes/app_devis.h"
#include "platform/pdf/document_pdf.h"
#include "platform/system/horloge.h"

namespace
{

// #16A34A with its HSL lightness × 0.6.
QColor vertAvoirDisponible()
{
    // Below half lightness, scaling the lightness at constant hue and saturation scales each
    // channel alike: 22, 163, 74 becomes about 13, 98, 44. The trip through rgb() gives back a
    // colour held as RGB instead of HSL.
    float teinte = 0;
    float saturation = 0;
    float clarte = 0;
    QColor(0x16, 0xA3, 0x4A).getHslF(&teinte, &saturation, &clarte);
    return QColor(QColor::fromHslF(teinte, saturation, clarte * 0.6f).rgb());
}

// What the quote and the client order print differently.
struct PieceVente {
    ElementsPdf bandeau;  // the banner and the gap or notice under it
    ElementsPdf identite; // number and dates
    QString statut;
    // Not owned: it points into the caller's quote or order, which must stay alive until
    // construirePieceVente has finished.
    const ContenuDocumentVente* contenu = nullptr;
};

// Lays out the parts common to the quote and the client order, from the header down to the sale
// conditions, around the pieces the caller prepared. The parameters are taken by value because the
// coroutine suspends while it loads, and references to a caller's temporaries could be gone when
// it resumes.
QCoro::Task<DocumentPdf> construirePieceVente(PieceVente piece,
                                              AppDevise devise,
                                              std::optional<QString> emailClient,
                                              AppInfosFacturation infos,
                                              QString nomBoutique,
                                              QString nomClient,
                                              std::optional<QString> telephoneClient,
                                              std::optional<QString> signatureUrl,
                                              std::optional<QDateTime> signatureDate)
{
    using S = PdfGenerationService;
    // Everything that must be awaited, the theme, the logo and the signature, is loaded here one
    // after the other. Past the signature nothing suspends any more, so the layout is built in one
    // go.
    QCoro::Task<ThemePdf> chargementTheme = S::_chargerTheme();
    const ThemePdf theme = co_await std::move(chargementTheme);
    QCoro::Task<std::optional<QImage>> chargementLogo = S::_chargerImageDepuisUrl(infos.logoUrl);
    const std::optional<QImage> logo = co_await std::move(chargementLogo);
    const S::_CouleursDocument couleurs = S::_couleursDocument(infos);
    // A reference into infos, which is this coroutine's own copy and therefore lives across the
    // awaits.
    const AppAffichageElements& affichage = infos.affichageFacture;
    QCoro::Task<ElementsPdf> chargementSignature = S::_blocSignature(signatureUrl, signatureDate);
    ElementsPdf signature = co_await std::move(chargementSignature);
    const ContenuDocumentVente& contenu = *piece.contenu;

    ElementsPdf contacts = S::_contactsAdresseTelephone(infos);
    // The tax number is printed when the document carries VAT and the shop has a number; either
    // one missing leaves it out.
    if (contenu.avecTva && infos.siretNui)
        contacts.push_back(textePdf(QStringLiteral("N° fiscal : ") + *infos.siretNui, {8}));
    // The display setting decides here whether the logo is printed, not whether it is loaded. A
    // logo that could not be loaded is passed on as none as well.
    ElementsPdf c =
        S::_enTeteDocument(nomBoutique, std::move(contacts), affichage.logo ? logo : std::nullopt, couleurs);
    // The elements are moved one by one out of the piece, which leaves bandeau unusable
    // afterwards; the same holds for identite below.
    for (ElementPdf& e : piece.bandeau)
        c.push_back(std::move(e));
    c.push_back(espacePdf(16));
    // Number and dates on the left, status on the right, both centred on the height of the row.
    c.push_back(lignePdf(
        {colonnePdf(std::move(piece.identite)), textePdf(piece.statut, {10, true, false, couleurs.accent})},
        AxePrincipal::Ecarte, AxeSecondaire::Centre));
    c.push_back(espacePdf(16));
    c.push_back(S::_boiteClient(nomClient, emailClient, telephoneClient));
    c.push_back(espacePdf(20));
    // The table takes its lines as maps, so each one is converted to its Firestore form first.
    QList<Carte> lignes;
    for (const AppLigneDocumentVente& l : contenu.lignes)
        lignes.append(l.versFirestore());
    c.push_back(S::_tableauLignes(lignes, contenu.avecTva, contenu.modePrix, devise, couleurs));
    c.push_back(espacePdf(16));
    // The VAT groups are repacked from maps into a generic list, the form construireRecapTotaux
    // takes.
    Liste groupes;
    for (const Carte& g : contenu.tvaParTaux)
        groupes.emplace_back(g);
    // The totals come from the amounts stored in the document; nothing is summed again from the
    // lines here.
    const QList<LigneRecapTotaux> recap =
        construireRecapTotaux(contenu.avecTva, contenu.baseHt, contenu.montantTva, contenu.remiseGlobale,
                              contenu.totalTtc, groupes);
    c.push_back(aDroitePdf(220, colonnePdf(S::_recapWidgets(recap, devise))));
    // Notes made of spaces alone print nothing, not even their heading.
    if (contenu.notes && !contenu.notes->trimmed().isEmpty())
        for (ElementPdf& e : S::_notes(*contenu.notes))
            c.push_back(std::move(e));
    // Loaded before the layout began, but placed here, after the notes and before the sale
    // conditions.
    for (ElementPdf& e : signature)
        c.push_back(std::move(e));
    for (ElementPdf& e : S::_piedConditionsVente(infos))
        c.push_back(std::move(e));

    DocumentPdf document(theme);
    document.ajouterFlux(FormatPage{}, std::move(c));
    co_return document;
}

// The date must be set, as it is read without a test. The callers check it first, so a document
// without that date simply lacks the line.
ElementPdf ligneDate(const QString& libelle, const std::optional<QDateTime>& date, double taille)
{
    return textePdf(libelle + PdfGenerationService::_formaterDateCourte(*date), {taille});
}

} // namespace

// Builds the credit note, which has one amount and no table of lines, and so composes its content
// itself instead of going through construirePieceVente. The theme and the logo are awaited first;
// the rest is plain layout in printing order.
QCoro::Task<DocumentPdf> PdfGenerationService::_construireAvoir(AppAvoir avoir,
                                                                AppDevise devise,
                                                                std::optional<QString> emailClient,
                                                                AppInfosFacturation infos,
                                                                QString nomBoutique,
                                                                QString nomClient,
                                                                QString numeroVenteOrigine,
                                                                std::optional<QString> numeroVenteUtilisation,
                                                                std::optional<QString> telephoneClient)
{
    QCoro::Task<ThemePdf> chargementTheme = _chargerTheme();
    const ThemePdf theme = co_await std::move(chargementTheme);
    QCoro::Task<std::optional<QImage>> chargementLogo = _chargerImageDepuisUrl(infos.logoUrl);
    const std::optional<QImage> logo = co_await std::move(chargementLogo);
    const _CouleursDocument couleurs = _couleursDocument(infos);

    ElementsPdf c = _enTeteDocument(nomBoutique, _contactsAdresseTelephone(infos),
                                    infos.affichageFacture.logo ? logo : std::nullopt, couleurs);
    // The title band has fixed colours, whereas the amount below uses the accent colour of the
    // shop's own settings.
    c.push_back(_bandeauTitre(QStringLiteral("AVOIR"), {20, true, false, grisFonce}, jauneSecondaire));
    c.push_back(espacePdf(16));
    c.push_back(_boiteClient(nomClient, emailClient, telephoneClient));
    c.push_back(espacePdf(20));
    // The label and the amount are pushed to opposite ends of the row, the amount larger and bold.
    c.push_back(
        lignePdf({textePdf(QStringLiteral("Montant de l'avoir"), {11}),
                  textePdf(formaterMontant(avoir.montantEnc, devise), {16, true, false, couleurs.accent})},
                 AxePrincipal::Ecarte, AxeSecondaire::Centre));
    c.push_back(espacePdf(16));
    c.push_back(reglePdf(0.5));
    c.push_back(espacePdf(8));
    c.push_back(textePdf(QStringLiteral("Généré suite à l'annulation de : ") + numeroVenteOrigine, {10}));
    if (avoir.dateCreation)
        c.push_back(ligneDate(QStringLiteral("Date : "), avoir.dateCreation, 10));
    c.push_back(espacePdf(8));

    // Any status other than "disponible", an unknown one included, prints as used.
    const bool disponible = avoir.statut == QLatin1String("disponible");
    QString statut = QStringLiteral("Statut : DISPONIBLE");
    if (!disponible) {
        statut = QStringLiteral("Statut : UTILISÉ");
        // With V-12 as the sale that consumed the credit the text reads "Statut : UTILISÉ (sur
        // V-12)"; without a number it stops after the word.
        if (numeroVenteUtilisation)
            statut += QStringLiteral(" (sur ") + *numeroVenteUtilisation + QLatin1Char(')');
    }
    c.push_back(_boiteArrondie(textePdf(statut, {10, true}), disponible ? vertAvoirDisponible() : grisClair,
                               8, false));
    for (ElementPdf& e : _piedConditionsVente(infos))
        c.push_back(std::move(e));

    DocumentPdf document(theme);
    // The content goes in as one column on one page, where the quote and the order hand their
    // elements separately to ajouterFlux.
    document.ajouterPage(FormatPage{}, colonnePdf(std::move(c)));
    co_return document;
}

// Prepares what is particular to a quote, its title, its notice and its validity date, then leaves
// the loading and the layout to construirePieceVente. horloge must not be null.
QCoro::Task<DocumentPdf> PdfGenerationService::_construireDevis(AppDevis devis,
                                                                AppDevise devise,
                                                                std::optional<QString> emailClient,
                                                                AppInfosFacturation infos,
                                                                QString nomBoutique,
                                                                QString nomClient,
                                                                std::optional<QString> telephoneClient,
                                                                const Horloge* horloge,
                                                                std::optional<QString> signatureUrl,
                                                                std::optional<QDateTime> signatureDate)
{
    PieceVente piece;
    StyleTextePdf notice{8, false, true, grisFonce, AlignementTexte::Centre};
    piece.bandeau = {
        _bandeauTitre(QStringLiteral("DEVIS"), {20, true, false, grisFonce}, jauneSecondaire), espacePdf(4),
        textePdf(QStringLiteral("Ce document n'est pas une facture — les montants sont donnés à titre "
                                "indicatif."),
                 notice)};
    piece.identite = {textePdf(devis.numeroDevis, {12, true})};
    if (devis.dateCreation)
        piece.identite.push_back(ligneDate(QStringLiteral("Date : "), devis.dateCreation, 9));
    // Creation and expiry are tested separately, so a quote without an expiry date still prints
    // the date it was made.
    if (devis.dateExpiration)
        piece.identite.push_back(ligneDate(QStringLiteral("Valable jusqu'au : "), devis.dateExpiration, 9));
    // The status printed is worked out against the clock passed in, not read straight from a field
    // as for the client order.
    piece.statut = _libelleStatutDevis(devis.statutAffiche(*horloge));
    // Points at this coroutine's parameter. That holds because the frame stays suspended on the
    // co_await below until the document is built; returning the task without awaiting it would
    // leave the pointer dangling.
    piece.contenu = &devis;
    QCoro::Task<DocumentPdf> construction = construirePieceVente(
        std::move(piece), std::move(devise), std::move(emailClient), std::move(infos), std::move(nomBoutique),
        std::move(nomClient), std::move(telephoneClient), std::move(signatureUrl), std::move(signatureDate));
    DocumentPdf document = co_await std::move(construction);
    co_return document;
}

QCoro::Task<DocumentPdf> PdfGenerationService::_construireBcClient(AppBonCommandeClient commande,
                                                                   AppDevise devise,
                                                                   std::optional<QString> emailClient,
                                                                   AppInfosFacturation infos,
                                                                   QString nomBoutique,
                                                                   QString nomClient,
                                                                   std::optional<QString> telephoneClient,
                                                                   std::optional<QString> signatureUrl,
                                                                   std::optional<QDateTime> signatureDate)
{
    // Needed for the title band, and computed before infos is moved into the shared builder, which
    // works out the colours again from its own copy.
    const _CouleursDocument couleurs = _couleursDocument(infos);
    PieceVente piece;
    // Unlike the quote, the order has no notice under its title, and its band takes the shop's
    // colours.
    piece.bandeau = {_bandeauTitre(QStringLiteral("BON DE COMMANDE"),
                                   {18, true, false, couleurs.texteSurFond}, couleurs.fond)};
    piece.identite = {textePdf(commande.numeroBcClient, {12, true})};
    if (commande.dateCreation)
        piece.identite.push_back(ligneDate(QStringLiteral("Date : "), commande.dateCreation, 9));
    piece.statut = _libelleStatutBcClient(commande.statut);
    // As for the quote, commande belongs to this frame and must outlive the construction awaited
    // below.
    piece.contenu = &commande;
    QCoro::Task<DocumentPdf> construction = construirePieceVente(
        std::move(piece), std::move(devise), std::move(emailClient), std::move(infos), std::move(nomBoutique),
        std::move(nomClient), std::move(telephoneClient), std::move(signatureUrl), std::move(signatureDate));
    DocumentPdf document = co_await std::move(construction);
    co_return document;
}
