/*
 * Builds and refreshes the widgets of the new-sale screen from the sale state held in m_etat.
 * construireEcran lays down the permanent frame, then dessiner picks the body to show: error,
 * loading, restricted access or the sale page. The page is built once and kept in m_page, while
 * the cart inside it is rebuilt whole by dessinerPanier and the totals, messages and enabled
 * states are updated in place by rafraichir. Input slots write back to m_etat, the cart ones
 * finding their line by index, so a change to the list of lines must be followed by a cart redraw.
 * construireEcran has to run before dessiner, which relies on the scan button and body area it
 * creates.
 */
#include <QCheckBox>
#include <QDate>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/domain/finance/calcul_tva.h"
#include "app/presentation/screens/ventes/create_vente_screen.h"
#include "app/presentation/screens/ventes/saisie_vente.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/champs/barcode_scan_button.h"
#include "app/presentation/widgets/champs/search_select_field.h"
#include "app/presentation/widgets/champs/selection_au_focus.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/vue_liste_cartes.h"
#include "app/presentation/widgets/money/resume_totaux_card.h"
#include "platform/economie/calcul_totaux.h"
#include "platform/state/tache_detachee.h"

namespace
{
// Word wrap is on by default so long messages and article names stay within the page width; a
// caller wanting a one-line label, such as the badge, turns it off afterwards. The object name
// also serves style sheets and widget lookups.
QLabel* texte(const QString& contenu,
              const QString& nom,
              QWidget* parent,
              const StyleTexte& style = AppTextStyles::texteCourant())
{
    auto* label = new QLabel(contenu, parent);
    label->setObjectName(nom);
    label->setWordWrap(true);
    appliquerStyleTexte(label, style);
    return label;
}

// Converts to local time before taking the day, because a moment near midnight UTC can fall on
// another local date. Day and month are not zero-padded: 5 March 2024 gives "5/3/2024".
QString dateCourte(const QDateTime& date)
{
    const QDate jour = date.toLocalTime().date();
    return QStringLiteral("%1/%2/%3").arg(jour.day()).arg(jour.month()).arg(jour.year());
}

// The fallback covers an absent lot number only; a number that is present but empty is returned as
// it is.
QString nomLot(const AppRepartitionLot& lot)
{
    return lot.numLot.value_or(QStringLiteral("Sans lot"));
}

// The type "service" wins over the rental flag. Any other type falls to the last line, which is
// why carteLigne leaves out "physique" before calling this.
QString badgeDe(const QString& type, bool estLocation)
{
    if (type == QLatin1String("service"))
        return QStringLiteral("Service");
    return estLocation ? QStringLiteral("Location") : QStringLiteral("Combinaison");
}
} // namespace

void CreateVenteScreen::construireEcran()
{
    setObjectName(QStringLiteral("createVenteScreen"));
    AppTheme::fondEcran(*this);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    auto* barre = new BarreApplication(QStringLiteral("Nouvelle vente"), this);
    // The scan button belongs to the bar, not to the body, so it outlives every body swap;
    // dessiner hides it whenever articles cannot be added.
    m_scan = new BarcodeScanButton(barre, QColor(CouleursApp::surface));
    m_scan->setObjectName(QStringLiteral("scanArticle"));
    barre->layout()->addWidget(m_scan);
    connect(m_scan, &BarcodeScanButton::codeScanne, this,
            [this](const QString& code) { scannerArticle(code); });
    colonne->addWidget(barre);
    m_zoneCorps = new QVBoxLayout;
    // Stretch 1 gives the body all the height left under the bar.
    colonne->addLayout(m_zoneCorps, 1);
    remplacerCorpsEcran(m_corps, pageChargement(this), m_zoneCorps);
}

// Tests the states in order of priority, and the first match decides the body. Each of the three
// early exits hides the scan button and clears m_page, so the sale page is built afresh once it
// can be shown again.
void CreateVenteScreen::dessiner()
{
    // Checked before the loading test: after a failed load the shop or permissions may still be
    // missing, and the loading indicator would otherwise hide the message.
    if (m_erreurChargement) {
        m_scan->hide();
        QLabel* erreur = texte(*m_erreurChargement, QStringLiteral("erreurChargement"), this,
                               AppTextStyles::texteCourant().avecCouleur(QColor(CouleursApp::erreur)));
        erreur->setAlignment(Qt::AlignCenter);
        remplacerCorpsEcran(m_corps, erreur, m_zoneCorps);
        // A null m_page does two jobs: it makes the next successful pass call construirePage, and
        // it makes dessinerPanier and rafraichir return before they touch widgets of the replaced
        // page.
        m_page = nullptr;
        return;
    }
    if (m_etat.chargement || !m_boutiqueId || !m_permissions) {
        m_scan->hide();
        // Repeated draws during loading keep the indicator already on screen instead of replacing
        // it, so it doesn't restart each time.
        if (!m_corps || m_corps->objectName() != QLatin1String("indicateurChargement"))
            remplacerCorpsEcran(m_corps, pageChargement(this), m_zoneCorps);
        m_page = nullptr;
        return;
    }
    if (!peutVendre()) {
        m_scan->hide();
        QLabel* restreint =
            texte(QStringLiteral("— Accès restreint —"), QStringLiteral("accesRestreint"), this);
        restreint->setAlignment(Qt::AlignCenter);
        remplacerCorpsEcran(m_corps, restreint, m_zoneCorps);
        m_page = nullptr;
        return;
    }
    m_scan->show();
    // Later draws reuse the existing page, which keeps what its fields outside the cart contain.
    if (!m_page)
        construirePage();
    // Set on every draw rather than in construirePage, so a change of permissions takes effect on
    // a page that already exists. Without the right, an empty callback replaces the former one.
    if (peutCreer(QStringLiteral("articles/*")))
        m_choixArticle->definirCreation(
            [this](const QString& texte) { return _creerArticleRapideEtAjouter(texte); },
            QStringLiteral("Créer un nouvel article"));
    else
        m_choixArticle->definirCreation({}, QStringLiteral("Créer un nouvel article"));
    if (peutCreer(QStringLiteral("clients/*")))
        m_choixClient->definirCreation([this](const QString& texte) { return _creerClientRapide(texte); },
                                       QStringLiteral("Créer un nouveau client"));
    else
        m_choixClient->definirCreation({}, QStringLiteral("Créer un nouveau client"));
    dessinerPanier();
    rafraichir();
}

// Creates the page's widgets in their top-to-bottom order and leaves the cart empty for
// dessinerPanier. m_page is still null while this runs, so a call to rafraichir would return at
// once instead of reaching m_resume before it exists.
void CreateVenteScreen::construirePage()
{
    const ColonneDefilante page = colonneDefilante(this, 24, 12);
    page.zone->setObjectName(QStringLiteral("colonneVente"));
    QWidget* parent = page.contenu;
    QVBoxLayout* colonne = page.colonne;

    m_choixArticle = new SearchSelectField(QStringLiteral("Ajouter un article"), parent);
    m_choixArticle->setObjectName(QStringLiteral("choixArticle"));
    m_choixArticle->definirPlaceholder(QStringLiteral("Rechercher..."));
    connect(m_choixArticle, &SearchSelectField::idChoisi, this,
            [this](const QString& id) { lancerDetache(_ajouterArticleAuPanier(id), this); });
    colonne->addWidget(m_choixArticle);

    m_boiteErreur = new QFrame(parent);
    m_boiteErreur->setObjectName(QStringLiteral("boiteErreur"));
    // The selector matches the object name set just above, which confines the background to the
    // frame; a bare rule would also reach the label and button inside it.
    m_boiteErreur->setStyleSheet(QStringLiteral("#boiteErreur { background: #FEE2E2; border-radius: 8px; }"));
    auto* boite = new QVBoxLayout(m_boiteErreur);
    boite->setContentsMargins(12, 8, 12, 8);
    m_texteErreur = texte(QString(), QStringLiteral("texteErreur"), m_boiteErreur,
                          AppTextStyles::texteCourant().avecCouleur(QColor(CouleursApp::erreur)));
    boite->addWidget(m_texteErreur);
    m_entrerStock = new SecondaryButton(
        QStringLiteral("Entrer du stock pour cet article"),
        [this] { lancerDetache(_entrerStockPourArticle(), this); }, m_boiteErreur);
    m_entrerStock->setObjectName(QStringLiteral("entrerStock"));
    boite->addWidget(m_entrerStock, 0, Qt::AlignLeft);
    colonne->addWidget(m_boiteErreur);

    colonne->addWidget(
        texte(QStringLiteral("Panier"), QStringLiteral("titrePanier"), parent, AppTextStyles::sousTitre()));
    m_panier = new QVBoxLayout;
    m_panier->setSpacing(8);
    colonne->addLayout(m_panier);
    construireClient(colonne, parent);

    m_blocRemiseGlobale = new AppTextField(QStringLiteral("Remise globale"), parent);
    m_blocRemiseGlobale->setObjectName(QStringLiteral("champRemiseGlobale"));
    // The cast is valid because the member has just been given a new AppTextField.
    auto* remise = static_cast<AppTextField*>(m_blocRemiseGlobale);
    remise->definirIndication(QStringLiteral("Optionnel"));
    // The text is restored before the signal is connected, so filling the field does not trigger a
    // refresh. Keeping the raw text in m_etat lets a rebuilt page show the same entry.
    remise->definirTexte(m_etat.remiseGlobaleTexte);
    // Takes effect at each keystroke, unlike the fields of a cart line, which wait for a button or
    // Enter.
    connect(remise->saisie(), &QLineEdit::textChanged, this, [this](const QString& t) {
        m_etat.remiseGlobaleTexte = t;
        rafraichir();
    });
    colonne->addWidget(m_blocRemiseGlobale);
    construireOptions(colonne, parent);

    // Starts from empty totals; rafraichir puts in the real ones at the end of the same dessiner
    // pass.
    m_resume = new ResumeTotauxCard(ResultatTotaux(), m_etat.decimales, parent);
    m_resume->setObjectName(QStringLiteral("resumeTotaux"));
    colonne->addWidget(m_resume);
    construirePaiement(colonne, parent);
    colonne->addStretch(1);

    remplacerCorpsEcran(m_corps, page.zone, m_zoneCorps);
    page.zone->show();
    m_page = page.zone;
    dessinerPaiements();
}

// Rebuilds the article list and all cart cards from m_etat. Cards capture their line's index when
// created, so this must run again after lines are added, removed or reordered, or slots would act
// on the wrong line.
void CreateVenteScreen::dessinerPanier()
{
    if (!m_page)
        return;
    QList<SearchSelectItem> items;
    // The barcode is added to the label only when present and not empty: "Stylo" with code 123
    // becomes "Stylo (123)", otherwise just "Stylo".
    for (const ArticlesTableData& a : m_etat.articlesActifs)
        items.append({a.id, a.codeBarre && !a.codeBarre->isEmpty()
                                ? a.nom + QStringLiteral(" (") + *a.codeBarre + QLatin1Char(')')
                                : a.nom});
    m_choixArticle->definirItems(items);
    // Returns the picker to no selection, so the last article chosen doesn't stay displayed as a
    // current choice.
    m_choixArticle->definirIdSelectionne(std::nullopt);

    // Deletion is deferred because this method is often reached from a signal of a button or
    // checkbox inside the old container, which must survive until its slot returns. Hiding it
    // first keeps the old and new carts from appearing together in the meantime.
    if (m_contenuPanier) {
        m_contenuPanier->hide();
        m_contenuPanier->deleteLater();
    }
    auto* contenu = new QWidget(m_choixArticle->parentWidget());
    contenu->setObjectName(QStringLiteral("contenuPanier"));
    auto* colonne = new QVBoxLayout(contenu);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(8);
    if (m_etat.lignes.isEmpty())
        colonne->addWidget(
            texte(QStringLiteral("Aucun article ajouté."), QStringLiteral("panierVide"), contenu));
    for (int i = 0; i < m_etat.lignes.size(); ++i)
        colonne->addWidget(carteLigne(i, contenu));
    m_panier->addWidget(contenu);
    contenu->show();
    m_contenuPanier = contenu;
}

// Builds the card for one line. Typed text is kept apart from the stored numbers: editing fills
// the "Saisie" fields, and the buttons turn that text into quantity, price or discount.
QWidget* CreateVenteScreen::carteLigne(int index, QWidget* parent)
{
    // This reference serves only during construction. The slots capture the index and fetch the
    // line again, since a reference could dangle once the list changes.
    const _LignePanier& ligne = m_etat.lignes.at(index);
    // While validation is set, the fields are disabled and the buttons receive no action, so the
    // sale cannot change underneath it.
    const bool actif = !m_etat.validation;
    auto* carte = new QFrame(parent);
    carte->setObjectName(QStringLiteral("carteLigne"));
    carte->setStyleSheet(QStringLiteral("#carteLigne { background: white; border-radius: 10px; }"));
    auto* colonne = new QVBoxLayout(carte);
    colonne->setContentsMargins(16, 12, 16, 12);
    colonne->setSpacing(6);

    auto* entete = new QHBoxLayout;
    if (ligne.type != QLatin1String("physique")) {
        QLabel* badge = texte(badgeDe(ligne.type, ligne.estLocation), QStringLiteral("badgeLigne"), carte,
                              AppTextStyles::texteLeger().avecCouleur(QColor(CouleursApp::secondaire)));
        badge->setWordWrap(false);
        entete->addWidget(badge);
    }
    entete->addWidget(texte(ligne.nom, QStringLiteral("nomLigne"), carte, AppTextStyles::sousTitre()), 1);
    auto* supprimer = new QToolButton(carte);
    supprimer->setObjectName(QStringLiteral("supprimerLigne"));
    supprimer->setIcon(iconeApp(QStringLiteral("supprimer"), QColor(CouleursApp::erreur)));
    supprimer->setAccessibleName(QStringLiteral("Supprimer"));
    supprimer->setAutoRaise(true);
    supprimer->setEnabled(actif);
    connect(supprimer, &QToolButton::clicked, this, [this, index] { _supprimerLigne(index); });
    entete->addWidget(supprimer);
    colonne->addLayout(entete);

    if (ligne.composantsRepartition)
        for (const AppRepartitionComposant& c : *ligne.composantsRepartition)
            colonne->addWidget(texte(QStringLiteral("• ") + c.nomComposant + QStringLiteral(" : ") +
                                         texteNombreSimple(c.quantiteTotale) + QStringLiteral(" unité(s)"),
                                     QStringLiteral("composantLigne"), carte));

    auto* champs = new QHBoxLayout;
    auto* qte = new AppTextField(QStringLiteral("Qté"), carte);
    qte->setObjectName(QStringLiteral("champQte"));
    // Pending text takes precedence over the stored value, so redrawing the cart for another line
    // loses nothing. With a stored quantity of 3 and "5" typed but not applied, the field still
    // shows "5" after a redraw while ligne.qte remains 3.
    qte->definirTexte(ligne.qteSaisie.value_or(texteNombreSimple(ligne.qte)));
    qte->setEnabled(actif);
    selectionnerAuFocus(qte->saisie());
    // textEdited reports user typing, not text set by code, so the prefilled value is not recorded
    // as a pending entry. The index test covers a card that briefly outlives its line because
    // deletion is deferred.
    connect(qte->saisie(), &QLineEdit::textEdited, this, [this, index](const QString& t) {
        if (index < m_etat.lignes.size())
            m_etat.lignes[index].qteSaisie = t;
    });
    auto* prix = new AppTextField(QStringLiteral("Prix unit."), carte);
    prix->setObjectName(QStringLiteral("champPrix"));
    prix->definirTexte(ligne.prixSaisi.value_or(texteNombreSimple(ligne.prixUnitaire)));
    // Without the price right, the field still displays the price but cannot be edited.
    prix->setEnabled(actif && peutModifierPrix());
    connect(prix->saisie(), &QLineEdit::textEdited, this, [this, index](const QString& t) {
        if (index < m_etat.lignes.size())
            m_etat.lignes[index].prixSaisi = t;
    });
    champs->addWidget(qte, 1);
    champs->addWidget(prix, 1);
    colonne->addLayout(champs);

    auto* majQuantite = new SecondaryButton(QStringLiteral("Mettre à jour la quantité"), {}, carte);
    majQuantite->setObjectName(QStringLiteral("majQuantite"));
    if (actif) {
        // One action serves both the button and the Enter key. Text that cannot be read as a
        // number is ignored: no task starts and the entry stays in the field.
        const auto appliquer = [this, index, qte] {
            if (const std::optional<Nombre> n = lireNombrePoint(qte->texte().trimmed()))
                lancerDetache(_ajusterQuantiteLigne(index, *n), this);
        };
        majQuantite->definirAction(appliquer);
        connect(qte->saisie(), &QLineEdit::returnPressed, this, appliquer);
    }
    champs->addWidget(majQuantite, 0, Qt::AlignBottom);

    auto* remises = new QHBoxLayout;
    // Stays null without the discount right; the apply action captures the pointer and tests it
    // before reading.
    AppTextField* remise = nullptr;
    if (peutRemiser()) {
        remise = new AppTextField(QStringLiteral("Remise sur cette ligne"), carte);
        remise->setObjectName(QStringLiteral("champRemiseLigne"));
        remise->definirIndication(QStringLiteral("Montant fixe"));
        remise->definirTexte(ligne.remiseSaisie.value_or(texteNombreSimple(ligne.remiseLigne)));
        remise->setEnabled(actif);
        selectionnerAuFocus(remise->saisie());
        connect(remise->saisie(), &QLineEdit::textEdited, this, [this, index](const QString& t) {
            if (index < m_etat.lignes.size())
                m_etat.lignes[index].remiseSaisie = t;
        });
        remises->addWidget(remise, 1);
    }
    if (peutModifierPrix() || peutRemiser()) {
        auto* appliquer = new SecondaryButton(QStringLiteral("Appliquer prix/remise"), {}, carte);
        appliquer->setObjectName(QStringLiteral("appliquerPrixRemise"));
        // Rights are checked again at click time, since they may have changed after the card was
        // drawn. Price and discount are read independently: if the price text is unreadable and
        // the discount is "2", the discount becomes 2 and the price keeps its stored value.
        if (actif)
            appliquer->definirAction([this, index, prix, remise] {
                if (index >= m_etat.lignes.size())
                    return;
                _LignePanier& l = m_etat.lignes[index];
                if (peutModifierPrix())
                    if (const std::optional<Nombre> p = lireNombrePoint(prix->texte().trimmed()))
                        l.prixUnitaire = *p;
                if (remise && peutRemiser())
                    if (const std::optional<Nombre> r = lireNombrePoint(remise->texte().trimmed()))
                        l.remiseLigne = *r;
                // Clearing both pending texts makes the redrawn fields show the stored values, so
                // an unreadable entry is replaced by the last valid one. qteSaisie is left alone,
                // so a quantity not yet applied survives.
                l.prixSaisi.reset();
                l.remiseSaisie.reset();
                // The redraw retires the card that holds this very button, so prix and remise
                // should not be used beyond this point.
                dessinerPanier();
                rafraichir();
            });
        remises->addWidget(appliquer, 0, Qt::AlignBottom);
        // With no discount field to fill the row, the stretch takes the spare width and the button
        // keeps its natural size.
        if (!remise)
            remises->addStretch(1);
    }
    colonne->addLayout(remises);

    // With fewer than two lots there is nothing to divide, so the section is omitted.
    if (ligne.type == QLatin1String("physique") && ligne.lotsDisponibles.size() > 1)
        if (QWidget* lots = sectionLots(index, carte))
            colonne->addWidget(lots);

    colonne->addWidget(texte(QStringLiteral("Sous-total : ") + texteFixe(ligne.sousTotal(), 2),
                             QStringLiteral("sousTotalLigne"), carte,
                             AppTextStyles::texteCourant().avecGraisse(QFont::Medium)));
    return carte;
}

// Shows either the suggested split as plain text or one input per lot. The inputs appear when the
// strategy is "manuel" or when the line has been switched by its checkbox. If they apply but
// lignesEditables has not been loaded, the section comes back empty, not null.
QWidget* CreateVenteScreen::sectionLots(int index, QWidget* parent)
{
    _LignePanier& ligne = m_etat.lignes[index];
    const bool manuel = m_etat.strategie == QLatin1String("manuel");
    const bool actif = !m_etat.validation;
    auto* section = new QWidget(parent);
    section->setObjectName(QStringLiteral("sectionLots"));
    auto* colonne = new QVBoxLayout(section);
    colonne->setContentsMargins(0, 4, 0, 4);
    colonne->setSpacing(4);
    const StyleTexte gras = AppTextStyles::texteCourant().avecGraisse(QFont::Bold);

    if (!manuel && !ligne.repartitionManuelle) {
        colonne->addWidget(
            texte(QStringLiteral("Répartition suggérée"), QStringLiteral("titreRepartition"), section, gras));
        for (const AppRepartitionLot& part : ligne.repartitionSuggeree) {
            QString t = nomLot(part) + QStringLiteral(" — ") + texteNombreSimple(part.quantite) +
                        QStringLiteral(" unité(s)");
            if (part.dateExpiration)
                t += QStringLiteral(" (péremption ") + dateCourte(*part.dateExpiration) + QLatin1Char(')');
            colonne->addWidget(texte(t, QStringLiteral("partSuggeree"), section));
        }
        auto* caseManuelle = new QCheckBox(QStringLiteral("Modifier la répartition manuellement"), section);
        caseManuelle->setObjectName(QStringLiteral("caseManuelle"));
        caseManuelle->setEnabled(actif);
        // Only ticking has an effect. The redraw then replaces this view, checkbox included, with
        // the inputs. Entries already loaded are kept, so _chargerLignesEditables runs only when
        // there are none.
        connect(caseManuelle, &QCheckBox::toggled, this, [this, index](bool coche) {
            if (!coche || index >= m_etat.lignes.size())
                return;
            _LignePanier& l = m_etat.lignes[index];
            l.repartitionManuelle = true;
            if (!l.lignesEditables)
                _chargerLignesEditables(l, true);
            dessinerPanier();
        });
        colonne->addWidget(caseManuelle);
        return section;
    }
    if (!ligne.lignesEditables)
        return section;

    colonne->addWidget(texte(
        QStringLiteral("Répartition entre lots (") +
            (manuel ? QStringLiteral("à saisir manuellement") : QStringLiteral("suggérée, modifiable")) +
            QLatin1Char(')'),
        QStringLiteral("titreRepartition"), section, gras));
    // Created before the inputs because their slots capture it, but added to the layout after them
    // so that it appears underneath.
    QLabel* total = texte(QString(), QStringLiteral("totalReparti"), section);
    // Sums the texts stored in m_etat, not those in the widgets, and counts unreadable text as 0.
    // For a line of 10 with "6", "3" and one unreadable entry, it shows 9 / 10 in the error
    // colour; the normal style returns when the sum equals the quantity.
    const auto majTotal = [this, index, total] {
        if (index >= m_etat.lignes.size() || !m_etat.lignes.at(index).lignesEditables)
            return;
        const _LignePanier& l = m_etat.lignes.at(index);
        Nombre somme;
        for (const _LigneRepartitionSaisie& r : *l.lignesEditables)
            somme += lireNombrePoint(r.texte.trimmed()).value_or(Nombre(0));
        total->setText(QStringLiteral("Total réparti : ") + texteFixe(somme, 0) + QStringLiteral(" / ") +
                       texteFixe(l.qte, 0));
        appliquerStyleTexte(
            total, somme == l.qte ? AppTextStyles::texteCourant()
                                  : AppTextStyles::texteCourant().avecCouleur(QColor(CouleursApp::erreur)));
    };
    for (int r = 0; r < ligne.lignesEditables->size(); ++r) {
        const _LigneRepartitionSaisie& saisie = ligne.lignesEditables->at(r);
        auto* rangee = new QHBoxLayout;
        QString disponible = QStringLiteral("Disponible : ") + texteNombreSimple(saisie.lot.quantite);
        if (saisie.lot.dateExpiration)
            disponible += QStringLiteral(" • péremption ") + dateCourte(*saisie.lot.dateExpiration);
        auto* libelles = new QVBoxLayout;
        libelles->addWidget(texte(nomLot(saisie.lot), QStringLiteral("libelleLot"), section));
        libelles->addWidget(
            texte(disponible, QStringLiteral("disponibleLot"), section, AppTextStyles::texteLeger()));
        rangee->addLayout(libelles, 1);
        auto* prelever = new AppTextField(QStringLiteral("Prélever"), section);
        prelever->setObjectName(QStringLiteral("champPrelever"));
        prelever->definirTexte(saisie.texte);
        prelever->setEnabled(actif);
        // The text must be stored before majTotal runs, since the total is computed from the
        // state. Only the label is updated: redrawing the cart here would destroy the field being
        // typed in.
        connect(prelever->saisie(), &QLineEdit::textChanged, this,
                [this, index, r, majTotal](const QString& t) {
                    if (index < m_etat.lignes.size() && m_etat.lignes.at(index).lignesEditables &&
                        r < m_etat.lignes.at(index).lignesEditables->size())
                        (*m_etat.lignes[index].lignesEditables)[r].texte = t;
                    majTotal();
                });
        rangee->addWidget(prelever, 1);
        colonne->addLayout(rangee);
    }
    colonne->addWidget(total);
    // The label was created empty and the inputs were filled before their signals were connected,
    // so the first total has to be computed explicitly.
    majTotal();
    return section;
}

// Updates existing widgets without recreating any, which lets it run on each keystroke without
// losing focus. It leaves the cart cards untouched; a change to a line needs dessinerPanier as
// well.
void CreateVenteScreen::rafraichir()
{
    if (!m_page)
        return;
    const bool actif = !m_etat.validation;
    m_choixArticle->setEnabled(actif);
    // The field is created whatever the rights are, so its visibility is what follows the
    // permission.
    m_blocRemiseGlobale->setVisible(peutRemiser());
    m_blocRemiseGlobale->setEnabled(actif);

    // Gathers the error kept in the state and the one raised by the totals calculation, so both
    // can appear, one per line.
    QStringList messages;
    if (m_etat.erreur)
        messages.append(*m_etat.erreur);
    // If the VAT calculation refuses the current values, the summary is hidden rather than left
    // showing outdated totals, and the reason goes into the error box. A later successful refresh
    // shows it again.
    try {
        m_resume->definirTotaux(_totaux(), m_etat.decimales);
        m_resume->show();
    } catch (const CalculTvaException& e) {
        m_resume->hide();
        messages.append(e.message());
    }
    m_texteErreur->setText(messages.join(QLatin1Char('\n')));
    // Needs both an article recorded as lacking stock and the right to enter stock. The button
    // sits inside the error box, so it is seen only while there is also a message to display.
    m_entrerStock->setVisible(m_etat.articleSansStock.has_value() &&
                              permis(QStringLiteral("enregistrer_entree_rapide"), QStringLiteral("stock")));
    m_boiteErreur->setVisible(!messages.isEmpty());
    // Reached even when the totals failed, because the exception has been handled above.
    rafraichirPaiements();
}
