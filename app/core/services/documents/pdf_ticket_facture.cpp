// The receipt and invoice builders of PdfGenerationService.
#include "app/core/repositories/ventes/vente_champs.h"
#include "app/core/services/documents/pdf_generation_service.h"
#include "app/core/utils/texte/devise_utils.h"
#include "app/core/utils/ventes/recap_totaux.h"
#include "app/data/models/caisse/app_infos_facturation.h"
#include "app/data/models/reference/app_devise.h"
#include "app/data/models/ventes/app_vente_resume.h"
#include "app/domain/entities/lecture_champs.h"
#include "platform/pdf/document_pdf.h"

namespace
{

// Label passed with each field read from a sale line; payments are read under "Paiement" instead.
const QString quoiLigne = QStringLiteral("Ligne de vente");

// Tests presence alone: an empty or blank string still counts and produces its line. Use nonBlanc
// where blank text must be ignored.
bool present(const std::optional<QString>& texte)
{
    return texte.has_value();
}

// Stricter than present: text made of spaces or line breaks is refused, so the notes heading does
// not appear over nothing. The presence test comes first because trimmed() needs a value.
bool nonBlanc(const std::optional<QString>& texte)
{
    return texte && !texte->trimmed().isEmpty();
}

// Receipt and invoice both take their totals from here, so they show the same breakdown for the
// same sale. The VAT groups are copied into a Liste, the form in which construireRecapTotaux
// receives them.
QList<LigneRecapTotaux> recapVente(const AppVenteResume& v)
{
    Liste groupes;
    for (const Carte& g : v.tvaParTaux)
        groupes.emplace_back(g);
    return construireRecapTotaux(v.avecTva, v.baseHt, v.montantTva, v.remiseGlobale, v.totalTtc, groupes);
}

// The style is a local copy, so forcing the alignment does not touch the caller's style. An
// alignment already set in it is overwritten.
ElementPdf centre(const QString& texte, StyleTextePdf style)
{
    style.alignement = AlignementTexte::Centre;
    return textePdf(texte, style);
}

// Puts the payment mode on one side and the amount on the other. An empty text and a zero are
// given to the readers as defaults for the two fields.
ElementPdf lignePaiement(const Carte& paiement, const AppDevise& devise, double taille)
{
    return lignePdf({textePdf(PdfGenerationService::_libelleMode(lireTexte(
                                  paiement, QStringLiteral("mode"), QString(), QStringLiteral("Paiement"))),
                              {taille}),
                     textePdf(formaterMontant(lireNombre(paiement, QStringLiteral("montant"), Nombre(0),
                                                         QStringLiteral("Paiement")),
                                              devise),
                              {taille})},
                    AxePrincipal::Ecarte);
}

} // namespace

// Stacks the whole receipt in one column, from shop details through lines, totals and payments to
// the closing texts. The order of the push_back calls is the order on paper. Parameters are by
// value so that they survive the suspensions at each co_await.
QCoro::Task<DocumentPdf> PdfGenerationService::_construireTicket(AppDevise devise,
                                                                 AppInfosFacturation infos,
                                                                 QString nomBoutique,
                                                                 QString libelleClient,
                                                                 AppVenteResume vente)
{
    QCoro::Task<ThemePdf> chargementTheme = _chargerTheme();
    const ThemePdf theme = co_await std::move(chargementTheme);
    QCoro::Task<std::optional<QImage>> chargementLogo = _chargerImageDepuisUrl(infos.logoUrl);
    const std::optional<QImage> logo = co_await std::move(chargementLogo);
    const AppAffichageElements& affichage = infos.affichageTicket;

    ElementsPdf c;
    // Two conditions apply: an image was obtained and the receipt settings ask for it. The load
    // above happens even when the setting is off.
    if (logo && affichage.logo)
        c.push_back(colonnePdf({imagePdf(*logo, 60, 60)}, AxeSecondaire::Centre));
    c.push_back(centre(nomBoutique, {14, true}));
    // Address and telephone depend on presence alone; the receipt's display settings are not
    // consulted for them.
    if (present(infos.adresse))
        c.push_back(centre(*infos.adresse, {8}));
    if (present(infos.telephoneContact))
        c.push_back(centre(*infos.telephoneContact, {8}));
    // The tax number is tied to the sale, not to a display setting: a sale without VAT leaves it
    // off the receipt.
    if (vente.avecTva && present(infos.siretNui))
        c.push_back(centre(QStringLiteral("N° fiscal : ") + *infos.siretNui, {8}));
    c.push_back(espacePdf(8));
    c.push_back(reglePdf(0.5));
    c.push_back(textePdf(vente.numFacture, {10, true}));
    if (vente.date)
        c.push_back(textePdf(_formaterDate(*vente.date), {8}));
    c.push_back(textePdf(QStringLiteral("Client : ") + libelleClient, {8}));
    c.push_back(espacePdf(6));
    c.push_back(reglePdf(0.5));

    for (const Carte& ligne : vente.lignes) {
        const Nombre qte = lireNombre(ligne, QStringLiteral("qte"), Nombre(0), quoiLigne);
        const Nombre prix = lireNombre(ligne, QStringLiteral("prix_unitaire"), Nombre(0), quoiLigne);
        // The discount is an amount for the whole line, not per unit. With 3 units at 10 and a
        // discount of 5, the detail reads "3 x 10 (-5)" and the line total is 3 × 10 − 5 = 25.
        const Nombre remise = lireNombre(ligne, QStringLiteral("remise_ligne"), Nombre(0), quoiLigne);
        QString detail = qte.texte() + QStringLiteral(" x ") + formaterMontant(prix, devise);
        // A zero discount adds nothing, so ordinary lines stay short.
        if (remise > Nombre(0))
            detail += QStringLiteral(" (-") + formaterMontant(remise, devise) + QLatin1Char(')');
        // This box exists to carry the bottom margin that separates one article from the next.
        ElementPdf bloc;
        bloc.marges.bas = 3;
        c.push_back(boitePdf(
            colonnePdf({textePdf(lireTexte(ligne, QStringLiteral("nom_article"), QString(), quoiLigne), {9}),
                        lignePdf({textePdf(detail, {8}),
                                  textePdf(formaterMontant(prix * qte - remise, devise), {9})},
                                 AxePrincipal::Ecarte, AxeSecondaire::Centre)}),
            bloc));
    }
    c.push_back(reglePdf(0.5));
    for (ElementPdf& e : _recapTicket(recapVente(vente), devise))
        c.push_back(std::move(e));
    c.push_back(espacePdf(6));
    for (const Carte& paiement : vente.paiements)
        c.push_back(lignePaiement(paiement, devise, 8));
    // The balance comes from vente_champs, with the currency's decimals, instead of being
    // subtracted from the payments listed above. The invoice makes the same call, so both
    // documents agree on what is owed.
    const Nombre solde = vente_champs::reglementVente(vente, devise.decimales).impaye.versNombre();
    // A settled or overpaid sale prints no balance line.
    if (solde > Nombre(0))
        c.push_back(textePdf(QStringLiteral("Solde restant : ") + formaterMontant(solde, devise), {8}));
    // The receipt obeys the same notes flag as the invoice, despite the name of the field.
    if (vente.afficherNotesFacture && nonBlanc(vente.notes)) {
        c.push_back(espacePdf(6));
        c.push_back(reglePdf(0.5));
        c.push_back(textePdf(QStringLiteral("Notes :"), {8, true}));
        c.push_back(textePdf(*vente.notes, {8}));
    }
    // Each text needs both a value and its display setting. The results are kept because they
    // decide first whether the spacing and rule are drawn, then which texts follow.
    const bool slogan = present(infos.slogan) && affichage.slogan;
    const bool conditions = present(infos.conditionsVente) && affichage.conditionsVente;
    if (slogan || conditions) {
        c.push_back(espacePdf(8));
        c.push_back(reglePdf(0.5));
        if (slogan)
            c.push_back(centre(*infos.slogan, {8, false, true}));
        if (conditions)
            c.push_back(textePdf(*infos.conditionsVente, {6}));
    }

    DocumentPdf document(theme);
    // The page has a set width and no height. Margins of 22.68 on both sides leave 226.77 − 45.36
    // = 181.41 for the content, which bounds what fits on a line.
    document.ajouterPage(FormatPage{226.77, std::nullopt, MargesPdf::partout(22.68)},
                         colonnePdf(std::move(c)));
    co_return document;
}

// Gathers the images and the signature first, then assembles the invoice from top to bottom
// without suspending again. The customer, the signature and the stamp are optional, and each has
// its own fallback below.
QCoro::Task<DocumentPdf> PdfGenerationService::_construireFacture(AppDevise devise,
                                                                  std::optional<QString> emailClient,
                                                                  AppInfosFacturation infos,
                                                                  QString nomBoutique,
                                                                  std::optional<QString> nomClient,
                                                                  std::optional<QString> telephoneClient,
                                                                  AppVenteResume vente,
                                                                  std::optional<QString> signatureUrl,
                                                                  std::optional<QDateTime> signatureDate)
{
    QCoro::Task<ThemePdf> chargementTheme = _chargerTheme();
    const ThemePdf theme = co_await std::move(chargementTheme);
    QCoro::Task<std::optional<QImage>> chargementLogo = _chargerImageDepuisUrl(infos.logoUrl);
    const std::optional<QImage> logo = co_await std::move(chargementLogo);
    const _CouleursDocument couleurs = _couleursDocument(infos);
    // Requested even when both arguments are empty, so _blocSignature decides what an unsigned
    // invoice shows.
    QCoro::Task<ElementsPdf> chargementSignature = _blocSignature(signatureUrl, signatureDate);
    ElementsPdf signature = co_await std::move(chargementSignature);
    // Stays empty when the settings rule the stamp out, in which case nothing is loaded, and also
    // when the load yields no image. The layout below tests just this optional.
    std::optional<QImage> cachet;
    if (infos.cachetAffichable()) {
        QCoro::Task<std::optional<QImage>> chargementCachet =
            chargerImagePdfDepuisUrl(infos.cachetUrl, TypeImagePdf::cachet);
        cachet = co_await std::move(chargementCachet);
    }
    const Nombre solde = vente_champs::reglementVente(vente, devise.decimales).impaye.versNombre();
    const AppAffichageElements& affichage = infos.affichageFacture;

    ElementsPdf contacts;
    if (present(infos.adresse))
        contacts.push_back(textePdf(*infos.adresse, {9}));
    if (present(infos.telephoneContact))
        contacts.push_back(textePdf(QStringLiteral("Tél : ") + *infos.telephoneContact, {9}));
    if (present(infos.emailContact))
        contacts.push_back(textePdf(*infos.emailContact, {9}));
    // The same number has two labels. With VAT it is printed as "N° fiscal" whatever the display
    // setting; without VAT it appears as "SIRET/NUI", and then the setting must allow it. The else
    // keeps it from being printed twice.
    if (vente.avecTva && present(infos.siretNui))
        contacts.push_back(textePdf(QStringLiteral("N° fiscal : ") + *infos.siretNui, {8}));
    else if (present(infos.siretNui) && affichage.siretNui)
        contacts.push_back(textePdf(QStringLiteral("SIRET/NUI : ") + *infos.siretNui, {8}));
    if (present(infos.registreCommerce) && affichage.registreCommerce)
        contacts.push_back(textePdf(QStringLiteral("RC : ") + *infos.registreCommerce, {8}));

    // The display setting is applied by passing an empty optional in place of the loaded logo.
    ElementsPdf c =
        _enTeteDocument(nomBoutique, std::move(contacts), affichage.logo ? logo : std::nullopt, couleurs);
    ElementsPdf numero{textePdf(vente.numFacture, {11, true, false, Qt::black, AlignementTexte::Droite})};
    if (vente.date)
        numero.push_back(textePdf(_formaterDateCourte(*vente.date),
                                  {9, false, false, Qt::black, AlignementTexte::Droite}));
    c.push_back(lignePdf({textePdf(QStringLiteral("FACTURE"), {16, true, false, couleurs.accent}),
                          colonnePdf(std::move(numero), AxeSecondaire::Fin)},
                         AxePrincipal::Ecarte, AxeSecondaire::Centre));
    c.push_back(espacePdf(16));
    // The name decides the case: without one, the walk-in label is used and any email or telephone
    // received is left out.
    if (nomClient)
        c.push_back(_boiteClient(*nomClient, emailClient, telephoneClient));
    else
        c.push_back(_boiteClient(QStringLiteral("Client de passage"), std::nullopt, std::nullopt));
    c.push_back(espacePdf(20));
    c.push_back(_tableauLignes(vente.lignes, vente.avecTva, vente.modePrix, devise, couleurs));
    c.push_back(espacePdf(16));

    // Totals, payments and balance are collected in one list so that they form a single block,
    // placed on the right further down.
    ElementsPdf totaux = _recapWidgets(recapVente(vente), devise);
    totaux.push_back(espacePdf(8));
    for (const Carte& paiement : vente.paiements)
        totaux.push_back(_ligneRecap(
            _libelleMode(lireTexte(paiement, QStringLiteral("mode"), QString(), QStringLiteral("Paiement"))),
            lireNombre(paiement, QStringLiteral("montant"), Nombre(0), QStringLiteral("Paiement")), devise));
    // As on the receipt, nothing is printed at zero or below. The rule sets the balance apart from
    // the payments.
    if (solde > Nombre(0)) {
        totaux.push_back(reglePdf(0.5));
        totaux.push_back(_ligneRecap(QStringLiteral("Solde restant"), solde, devise, true));
    }
    c.push_back(aDroitePdf(220, colonnePdf(std::move(totaux))));

    if (vente.afficherNotesFacture && nonBlanc(vente.notes))
        for (ElementPdf& e : _notes(*vente.notes))
            c.push_back(std::move(e));

    // With a stamp, the signature shares a row with it: the signature takes the remaining width,
    // then come a gap of 12 and the 90 by 90 image, pushed down by 20. The signature elements are
    // moved in one branch or the other, so they cannot be used after this block.
    if (cachet) {
        c.push_back(lignePdf({extensiblePdf(colonnePdf(std::move(signature))), espacePdf(12),
                              colonnePdf({espacePdf(20), imagePdf(*cachet, 90, 90)}, AxeSecondaire::Centre)},
                             AxePrincipal::Debut, AxeSecondaire::Debut));
    } else {
        // Without a stamp, the signature elements join the flow one by one and keep the full
        // width.
        for (ElementPdf& e : signature)
            c.push_back(std::move(e));
    }

    const bool conditions = present(infos.conditionsVente) && affichage.conditionsVente;
    const bool slogan = present(infos.slogan) && affichage.slogan;
    // The footer is built when at least one text is wanted, so an invoice with neither has no
    // empty footer block.
    if (conditions || slogan) {
        ElementsPdf textes;
        if (slogan)
            textes.push_back(textePdf(*infos.slogan, {9, false, true, couleurs.accent}));
        if (conditions)
            textes.push_back(textePdf(*infos.conditionsVente, {7}));
        for (ElementPdf& e : _piedConditions(std::move(textes)))
            c.push_back(std::move(e));
    }

    DocumentPdf document(theme);
    // Added as a flow in the default format, where the receipt uses ajouterPage with a narrow page
    // of its own.
    document.ajouterFlux(FormatPage{}, std::move(c));
    co_return document;
}
