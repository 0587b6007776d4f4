#include "app/presentation/screens/demandes/demande_catalogue_detail_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/current_permissions_provider.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/core/repositories/demandes/demandes_catalogue_repository.h"
#include "app/core/utils/demandes/demande_avancement.h"
#include "app/core/utils/demandes/demande_formats.h"
#include "app/data/local/reglages.h"
#include "app/data/sources/session_providers.h"
#include "app/domain/roles/permissions.h"
#include "app/presentation/providers/demandes/demandes_catalogue_repository_provider.h"
#include "app/presentation/screens/demandes/panneau_traitement_demande.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/demandes/demande_statut_badge.h"
#include "app/presentation/widgets/demandes/demande_traitement_resume.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"
#include "platform/system/liens.h"
#include "platform/system/presse_papiers.h"
#include "platform/ui/dialogues.h"

namespace
{

constexpr int longueurNoteMax = 1000;
const QString messagePermission =
    QStringLiteral("Vous n'avez pas la permission de traiter les demandes du catalogue public.");

QLabel* ligne(const QString& contenu,
              QWidget* parent,
              const StyleTexte& style = AppTextStyles::texteCourant(),
              const QString& nom = {})
{
    auto* etiquette = new QLabel(contenu, parent);
    etiquette->setWordWrap(true);
    if (!nom.isEmpty())
        etiquette->setObjectName(nom);
    appliquerStyleTexte(etiquette, style);
    return etiquette;
}

QFrame* carte(QWidget* parent, const QString& nom, const QString& titre = {})
{
    auto* cadre = new QFrame(parent);
    cadre->setObjectName(nom);
    cadre->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border-radius: 12px; }").arg(nom));
    auto* colonne = new QVBoxLayout(cadre);
    colonne->setContentsMargins(16, 12, 16, 12);
    colonne->setSpacing(6);
    if (!titre.isEmpty())
        colonne->addWidget(ligne(titre, cadre, AppTextStyles::titre()));
    return cadre;
}

QVBoxLayout* colonneDe(QWidget* cadre)
{
    return static_cast<QVBoxLayout*>(cadre->layout());
}

QPushButton* bouton(const QString& libelle, const QString& nom, QWidget* parent)
{
    auto* b = new QPushButton(libelle, parent);
    b->setObjectName(nom);
    return b;
}

} // namespace

DemandeCatalogueDetailScreen::DemandeCatalogueDetailScreen(Conteneur& conteneur,
                                                           QString demandeId,
                                                           QWidget* parent)
    : VueObservatrice(conteneur, parent)
    , m_demandeId(std::move(demandeId))
{
    setObjectName(QStringLiteral("demandeCatalogueDetailScreen"));
    AppTheme::fondEcran(*this);
    m_colonne = new QVBoxLayout(this);
    m_colonne->setContentsMargins(0, 0, 0, 0);
    m_colonne->addWidget(new BarreApplication(QStringLiteral("Demande du catalogue"), this));
    m_note = new QPlainTextEdit(this);
    m_note->setObjectName(QStringLiteral("noteInterne"));
    m_note->setMinimumHeight(90);
    m_note->hide();

    partie([this](Lecteur& l) {
        Droits droits;
        droits.boutiqueId = l.watch(activeBoutiqueIdProvider);
        const EtatAsync<std::optional<AppUserProfile>> profil = l.watch(currentUserProfileProvider);
        const EtatAsync<Carte> permissions = l.watch(currentPermissionsProvider);
        const std::optional<AppTypeCompte> type = profil.aDonnee() && *profil.valeur()
                                                      ? std::optional((*profil.valeur())->typeCompte)
                                                      : std::nullopt;
        droits.traiter = aLaPermission(QStringLiteral("traiter_demandes_catalogue"), QStringLiteral("caisse"),
                                       permissions.aDonnee() ? *permissions.valeur() : Carte(), type);
        droits.enLigne = l.watch(estEnLigneProvider);
        droits.uid = l.watch(auteurDemandeIdProvider);
        m_droits = std::move(droits);
        if (m_droits.boutiqueId)
            suivre(*m_droits.boutiqueId);
        afficher();
    });
}

DemandeCatalogueDetailScreen::~DemandeCatalogueDetailScreen()
{
    m_suivi.annuler();
}

void DemandeCatalogueDetailScreen::suivre(const QString& boutiqueId)
{
    if (boutiqueId == m_boutiqueSuivie)
        return;
    m_boutiqueSuivie = boutiqueId;
    m_demande.reset();
    m_echecFlux = false;
    QPointer<DemandeCatalogueDetailScreen> moi(this);
    try {
        m_suivi = conteneur()
                      .lire(demandesCatalogueRepositoryProvider)
                      ->ecouterDemande(boutiqueId, m_demandeId)
                      .ecouter(
                          [moi](const std::optional<AppDemandeCatalogue>& demande) {
                              if (!moi)
                                  return;
                              moi->m_demande = demande;
                              if (demande && !moi->m_noteRemplie) {
                                  moi->m_note->setPlainText(demande->notesBoutique);
                                  moi->m_noteRemplie = true;
                              }
                              moi->afficher();
                          },
                          [moi](std::exception_ptr) {
                              if (!moi)
                                  return;
                              moi->m_echecFlux = true;
                              moi->afficher();
                          });
    } catch (const DemandeCatalogueException&) {
        m_echecFlux = true;
    }
}

void DemandeCatalogueDetailScreen::afficher()
{
    m_note->hide();
    m_note->setParent(this);
    QWidget* nouveau = nullptr;
    if (!m_droits.boutiqueId || (!m_demande && !m_echecFlux)) {
        nouveau = pageChargement(this);
    } else if (m_echecFlux || !*m_demande) {
        nouveau = new QWidget(this);
        auto* colonne = new QVBoxLayout(nouveau);
        colonne->addStretch(1);
        QLabel* texte =
            ligne(m_echecFlux ? QStringLiteral("Impossible de charger la demande. Connexion requise : "
                                               "vérifiez votre connexion puis revenez en arrière.")
                              : QStringLiteral("Cette demande est introuvable."),
                  nouveau, AppTextStyles::texteCourant(), QStringLiteral("etatDemande"));
        texte->setAlignment(Qt::AlignCenter);
        colonne->addWidget(texte);
        colonne->addStretch(2);
    } else {
        nouveau = contenu(**m_demande);
    }
    if (m_corps)
        m_corps->deleteLater();
    m_corps = nouveau;
    m_colonne->addWidget(nouveau, 1);
}

QWidget* DemandeCatalogueDetailScreen::contenu(const AppDemandeCatalogue& d)
{
    auto* defilement = new QScrollArea(this);
    defilement->setObjectName(QStringLiteral("defilementDemande"));
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(defilement);
    auto* centrage = new QHBoxLayout(page);
    auto* colonneWidget = new QWidget(page);
    colonneWidget->setMaximumWidth(640);
    centrage->addStretch(1);
    centrage->addWidget(colonneWidget, 100);
    centrage->addStretch(1);
    auto* colonne = new QVBoxLayout(colonneWidget);
    colonne->setSpacing(12);

    QFrame* entete = carte(colonneWidget, QStringLiteral("carteEntete"));
    auto* ligneTitre = new QHBoxLayout;
    ligneTitre->addWidget(
        ligne(d.reference, entete, AppTextStyles::titreGrand(), QStringLiteral("referenceDemande")), 1);
    ligneTitre->addWidget(new DemandeStatutBadge(d.statut, entete));
    colonneDe(entete)->addLayout(ligneTitre);
    colonneDe(entete)->addWidget(ligne(
        DemandeFormats::anciennete(d.dateCreation, conteneur().lire(horlogeProvider)->maintenantDateTime()),
        entete, AppTextStyles::texteLeger()));
    colonne->addWidget(entete);

    if (d.statut == StatutDemande::convertie)
        colonne->addWidget(carteTraitement(d, colonneWidget));
    colonne->addWidget(carteVisiteur(d, colonneWidget));
    colonne->addWidget(cartePanier(d, colonneWidget));

    QFrame* date = carte(colonneWidget, QStringLiteral("carteDateSouhaitee"),
                         QStringLiteral("Date et heure souhaitées"));
    colonneDe(date)->addWidget(ligne(d.dateHeureSouhaitee ? DemandeFormats::dateHeure(*d.dateHeureSouhaitee)
                                                          : QStringLiteral("Non précisées"),
                                     date));
    colonne->addWidget(date);

    if (!d.estAnonymisee()) {
        QFrame* notes =
            carte(colonneWidget, QStringLiteral("carteNotesVisiteur"), QStringLiteral("Notes du visiteur"));
        colonneDe(notes)->addWidget(
            ligne(d.notesVisiteur.isEmpty() ? QStringLiteral("Aucune note.") : d.notesVisiteur, notes,
                  AppTextStyles::texteCourant(), QStringLiteral("notesVisiteur")));
        colonne->addWidget(notes);
        colonne->addWidget(carteNote(d, colonneWidget));
    }
    if (m_message) {
        QLabel* message =
            ligne(*m_message, colonneWidget, AppTextStyles::texteCourant(), QStringLiteral("messageDemande"));
        message->setStyleSheet(
            QStringLiteral("color: %1;")
                .arg(CouleursApp::nomCss(m_messageErreur ? CouleursApp::erreur : CouleursApp::primaire)));
        colonne->addWidget(message);
    }
    const auto avis = [&](const QString& texte) {
        colonne->addWidget(
            ligne(texte, colonneWidget, AppTextStyles::texteLeger(), QStringLiteral("avisDemande")));
    };
    if (d.estAnonymisee())
        avis(QStringLiteral("Demande anonymisée : lecture seule, aucune action possible."));
    else if (d.estExpiree())
        avis(QStringLiteral("Demande expirée : aucune action possible."));
    else {
        if (!m_droits.traiter)
            avis(messagePermission);
        colonne->addWidget(actions(d, colonneWidget));
    }
    if (m_droits.traiter && !d.estAnonymisee() && d.statut == StatutDemande::acceptee && !m_droits.enLigne)
        avis(QStringLiteral("Connexion requise pour traiter la demande."));
    colonne->addStretch(1);
    defilement->setWidget(page);
    return defilement;
}

QWidget* DemandeCatalogueDetailScreen::carteTraitement(const AppDemandeCatalogue& d, QWidget* parent)
{
    QFrame* cadre = carte(parent, QStringLiteral("carteTraitement"), QStringLiteral("Traitement"));
    QVBoxLayout* colonne = colonneDe(cadre);
    const std::optional<AppConversionDemande>& c = d.conversion;
    if (c && c->date)
        colonne->addWidget(ligne(QStringLiteral("Traitée le ") + DemandeFormats::dateHeure(*c->date), cadre));
    if (c && c->auteurId)
        colonne->addWidget(ligne(QStringLiteral("Par : ") + (c->auteurId == m_droits.uid
                                                                 ? QStringLiteral("vous")
                                                                 : QStringLiteral("un collaborateur")),
                                 cadre));
    if (c && c->clientId)
        colonne->addWidget(ligne(c->ficheCreee
                                     ? QStringLiteral("Fiche client : créée à partir de cette demande")
                                     : QStringLiteral("Fiche client : déjà existante"),
                                 cadre));
    const QList<AppElementConversion> elements = c ? c->elements : QList<AppElementConversion>();
    const AvancementDemande avancement =
        calculerAvancement(c ? c->clientId : std::nullopt, elements, d.lignes);
    if (!avancement.lignes.isEmpty())
        colonne->addWidget(new DemandeTraitementParLigne(avancement.lignes, cadre));
    for (const AppElementConversion& e : elements)
        colonne->addWidget(ligne(QStringLiteral("• ") + DemandeFormats::libelleElement(e.type), cadre));
    if (elements.isEmpty())
        colonne->addWidget(
            ligne(QStringLiteral("Demande terminée sans aucun élément rattaché (traitée hors application)."),
                  cadre));
    return cadre;
}

QWidget* DemandeCatalogueDetailScreen::carteVisiteur(const AppDemandeCatalogue& d, QWidget* parent)
{
    QFrame* cadre = carte(parent, QStringLiteral("carteVisiteur"), QStringLiteral("Visiteur"));
    QVBoxLayout* colonne = colonneDe(cadre);
    if (d.estAnonymisee()) {
        colonne->addWidget(ligne(QStringLiteral("Demande anonymisée"), cadre));
        colonne->addWidget(
            ligne(QStringLiteral("Les données personnelles du visiteur ont été supprimées le ") +
                      (d.anonymiseeLe ? DemandeFormats::dateHeure(*d.anonymiseeLe) : QString()) +
                      QStringLiteral("."),
                  cadre));
        return cadre;
    }
    colonne->addWidget(ligne(d.nomVisiteur, cadre, AppTextStyles::sousTitre()));
    if (d.telephone)
        colonne->addWidget(ligne(QStringLiteral("Téléphone : ") + *d.telephone, cadre));
    if (d.email)
        colonne->addWidget(ligne(QStringLiteral("E-mail : ") + *d.email, cadre));
    if (d.telephone) {
        auto* boutons = new QHBoxLayout;
        QPushButton* copier =
            bouton(QStringLiteral("Copier le numéro"), QStringLiteral("copierNumero"), cadre);
        QPushButton* whatsapp = bouton(QStringLiteral("WhatsApp"), QStringLiteral("whatsappVisiteur"), cadre);
        connect(copier, &QPushButton::clicked, this, [this] { copierNumero(); });
        connect(whatsapp, &QPushButton::clicked, this, [this] { ouvrirWhatsapp(); });
        boutons->addWidget(copier);
        boutons->addWidget(whatsapp);
        boutons->addStretch(1);
        colonne->addLayout(boutons);
    }
    return cadre;
}

QWidget* DemandeCatalogueDetailScreen::cartePanier(const AppDemandeCatalogue& d, QWidget* parent)
{
    QFrame* cadre = carte(parent, QStringLiteral("cartePanier"), QStringLiteral("Panier"));
    QVBoxLayout* colonne = colonneDe(cadre);
    const auto rangee = [&](const QString& gauche, const QString& droite, const StyleTexte& style) {
        auto* r = new QHBoxLayout;
        r->addWidget(ligne(gauche, cadre, style), 1);
        QLabel* montant = ligne(droite, cadre, style);
        montant->setWordWrap(false);
        r->addWidget(montant);
        colonne->addLayout(r);
    };
    for (const AppLigneDemande& l : d.lignes)
        rangee(DemandeFormats::nombre(l.quantite) + QStringLiteral(" × ") + l.nom +
                   (l.type == QLatin1String("service") ? QStringLiteral(" (service)") : QString()),
               DemandeFormats::montant(d.deviseCode, l.prixUnitaire * l.quantite),
               AppTextStyles::texteCourant());
    auto* separateur = new QFrame(cadre);
    separateur->setFrameShape(QFrame::HLine);
    colonne->addWidget(separateur);
    rangee(QStringLiteral("Total indicatif"), DemandeFormats::montant(d.deviseCode, d.totalIndicatif),
           AppTextStyles::sousTitre());
    return cadre;
}

QWidget* DemandeCatalogueDetailScreen::carteNote(const AppDemandeCatalogue& d, QWidget* parent)
{
    QFrame* cadre = carte(parent, QStringLiteral("carteNoteInterne"));
    QVBoxLayout* colonne = colonneDe(cadre);
    colonne->addWidget(ligne(QStringLiteral("Note interne (visible seulement par la boutique)"), cadre,
                             AppTextStyles::texteLeger()));
    const bool modifiable = m_droits.traiter && d.noteModifiable();
    m_note->setParent(cadre);
    m_note->setReadOnly(!modifiable || m_occupe);
    m_note->setEnabled(modifiable && !m_occupe);
    m_note->show();
    colonne->addWidget(m_note);
    if (modifiable) {
        QPushButton* enregistrer =
            bouton(QStringLiteral("Enregistrer la note"), QStringLiteral("enregistrerNote"), cadre);
        enregistrer->setEnabled(!m_occupe);
        connect(enregistrer, &QPushButton::clicked, this, [this] { lancerDetache(enregistrerNote(), this); });
        colonne->addWidget(enregistrer, 0, Qt::AlignLeft);
    }
    return cadre;
}

QWidget* DemandeCatalogueDetailScreen::actions(const AppDemandeCatalogue& d, QWidget* parent)
{
    auto* rangee = new QWidget(parent);
    auto* boutons = new QHBoxLayout(rangee);
    boutons->setContentsMargins(0, 0, 0, 0);
    QPushButton* accepter = bouton(QStringLiteral("Accepter"), QStringLiteral("accepterDemande"), rangee);
    QPushButton* refuser = bouton(QStringLiteral("Refuser"), QStringLiteral("refuserDemande"), rangee);
    QPushButton* convertir = bouton(QStringLiteral("Convertir"), QStringLiteral("convertirDemande"), rangee);
    const bool libre = m_droits.traiter && !m_occupe;
    accepter->setEnabled(libre && d.peutEtreAcceptee());
    refuser->setEnabled(libre && d.peutEtreRefusee());
    convertir->setEnabled(libre && d.statut == StatutDemande::acceptee && m_droits.enLigne);
    connect(accepter, &QPushButton::clicked, this,
            [this] { lancerDetache(changerStatut(StatutDemande::acceptee), this); });
    connect(refuser, &QPushButton::clicked, this,
            [this] { lancerDetache(changerStatut(StatutDemande::refusee), this); });
    connect(convertir, &QPushButton::clicked, this, [this] { lancerDetache(traiter(), this); });
    for (QPushButton* b : {accepter, refuser, convertir})
        boutons->addWidget(b, 1);
    return rangee;
}

QCoro::Task<> DemandeCatalogueDetailScreen::changerStatut(QString statut)
{
    QPointer<DemandeCatalogueDetailScreen> moi(this);
    const bool refus = statut == StatutDemande::refusee;
    if (refus) {
        OptionsConfirmation options{.titre = QStringLiteral("Refuser cette demande ?"),
                                    .message = QStringLiteral("Vous pourrez toujours l'accepter ensuite."),
                                    .libelleConfirmer = QStringLiteral("Refuser"),
                                    .libelleAnnuler = QStringLiteral("Annuler"),
                                    .destructif = true};
        const bool confirme = co_await demanderConfirmation(this, std::move(options));
        if (!moi || !confirme || !m_droits.boutiqueId)
            co_return;
    }
    m_occupe = true;
    m_message.reset();
    afficher();
    std::optional<QString> echec;
    try {
        auto depot = conteneur().lire(demandesCatalogueRepositoryProvider);
        co_await depot->changerStatut(m_droits.uid, *m_droits.boutiqueId, m_demandeId, statut);
    } catch (const Erreur& e) {
        echec = e.message();
    }
    if (!moi)
        co_return;
    m_occupe = false;
    if (echec) {
        montrerMessage(*echec, true);
        co_return;
    }
    conteneur().ecrire(demandesModifieesProvider, conteneur().lire(demandesModifieesProvider) + 1);
    montrerMessage(refus ? QStringLiteral("Demande refusée.") : QStringLiteral("Demande acceptée."), false);
}

QCoro::Task<> DemandeCatalogueDetailScreen::enregistrerNote()
{
    if (!m_droits.boutiqueId)
        co_return;
    QPointer<DemandeCatalogueDetailScreen> moi(this);
    const QString note = m_note->toPlainText().trimmed().left(longueurNoteMax);
    m_occupe = true;
    m_message.reset();
    afficher();
    std::optional<QString> echec;
    try {
        auto depot = conteneur().lire(demandesCatalogueRepositoryProvider);
        co_await depot->enregistrerNote(m_droits.uid, *m_droits.boutiqueId, m_demandeId, note);
    } catch (const Erreur& e) {
        echec = e.message();
    }
    if (!moi)
        co_return;
    m_occupe = false;
    montrerMessage(echec.value_or(QStringLiteral("Note enregistrée.")), echec.has_value());
}

QCoro::Task<> DemandeCatalogueDetailScreen::traiter()
{
    if (!m_droits.boutiqueId || !m_demande || !*m_demande)
        co_return;
    QPointer<DemandeCatalogueDetailScreen> moi(this);
    const ResultatTraitement resultat =
        co_await ouvrirPanneauTraitement(this, conteneur(), *m_droits.boutiqueId, **m_demande);
    if (!moi)
        co_return;
    if (resultat == ResultatTraitement::traitee) {
        conteneur().ecrire(demandesModifieesProvider, conteneur().lire(demandesModifieesProvider) + 1);
        montrerMessage(QStringLiteral("Demande classée comme traitée."), false);
    } else if (resultat == ResultatTraitement::note) {
        QTimer::singleShot(0, this, [moi] {
            if (moi)
                moi->montrerCarteNote();
        });
    }
}

void DemandeCatalogueDetailScreen::montrerCarteNote()
{
    auto* defilement = qobject_cast<QScrollArea*>(m_corps.data());
    QWidget* carteNote =
        defilement ? defilement->findChild<QWidget*>(QStringLiteral("carteNoteInterne")) : nullptr;
    if (!carteNote) {
        montrerMessage(QStringLiteral("Utilisez le champ « Note interne » plus bas dans la page."), false);
        return;
    }
    QScrollBar* barre = defilement->verticalScrollBar();
    const int cible = qMin(barre->maximum(), carteNote->mapTo(defilement->widget(), QPoint(0, 0)).y());
    auto* animation = new QVariantAnimation(barre);
    animation->setStartValue(barre->value());
    animation->setEndValue(cible);
    animation->setDuration(300);
    connect(animation, &QVariantAnimation::valueChanged, barre,
            [barre](const QVariant& valeur) { barre->setValue(valeur.toInt()); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    m_note->setFocus();
}

void DemandeCatalogueDetailScreen::copierNumero()
{
    if (!m_demande || !*m_demande || !(*m_demande)->telephone)
        return;
    copierTexte(*(*m_demande)->telephone);
    montrerMessage(QStringLiteral("Numéro copié."), false);
}

void DemandeCatalogueDetailScreen::ouvrirWhatsapp()
{
    if (!m_demande || !*m_demande || !(*m_demande)->telephone)
        return;
    const QUrl lien(lireReglage(Reglages::baseLienWhatsapp) +
                    DemandeFormats::chiffresSeulement(*(*m_demande)->telephone));
    if (!lien.isValid() || !ouvrirLien(lien))
        montrerMessage(QStringLiteral("Impossible d'ouvrir WhatsApp."), true);
}

void DemandeCatalogueDetailScreen::montrerMessage(const QString& texte, bool erreur)
{
    m_message = texte;
    m_messageErreur = erreur;
    afficher();
}
