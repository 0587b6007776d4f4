/*
 * Runs the page that analyses a finished document and its expenses. demarrer() watches the active
 * shop; the first one known starts charger(), which awaits the opening reads and then has suivre()
 * subscribe to the document and its expenses. State changes lead to afficher(), which chooses one
 * body from the current state and puts it in place of the former one. The derived screen supplies
 * the reads, the document's stream, its finished state and the analysis, for which the static
 * helpers build labels and boxes.
 */
#include "app/presentation/widgets/ecrans/ecran_analyse_depenses.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/utils/texte/texte_sans_decimales.h"
#include "app/presentation/screens/stock/elements_operations_stock.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/disposition/boite_teintee.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "platform/state/tache_detachee.h"

EcranAnalyseDepenses::EcranAnalyseDepenses(Conteneur& conteneur,
                                           QString documentId,
                                           Description description,
                                           QWidget* parent)
    : VueObservatrice(conteneur, parent)
    , m_documentId(std::move(documentId))
    , m_description(std::move(description))
{
    setObjectName(m_description.nomEcran);
    const ColonneDefilante c = ecranAvecBarre(this, m_description.titre);
    m_zone = c.colonne;
}

EcranAnalyseDepenses::~EcranAnalyseDepenses() = default;

// Separate from the constructor because the callback reaches virtual methods of the derived
// screen, which can't be dispatched to while the base is still being built.
void EcranAnalyseDepenses::demarrer()
{
    partie([this](Lecteur& l) {
        const std::optional<QString> boutique = l.watch(activeBoutiqueIdProvider);
        lireDroits(l);
        // The opening runs once, for the first shop known; later runs of this callback only read
        // the rights again and redraw.
        if (boutique && !m_boutiqueSuivie) {
            m_boutiqueSuivie = boutique;
            lancerDetache(charger(*boutique), this);
        }
        afficher();
    });
}

void EcranAnalyseDepenses::lireDroits(Lecteur&) {}

QCoro::Task<> EcranAnalyseDepenses::charger(QString boutiqueId)
{
    // The screen may be destroyed while the reads are awaited. The QPointer then turns null, and
    // no member may be touched after the co_await without testing it.
    QPointer<EcranAnalyseDepenses> moi(this);
    try {
        QCoro::Task<> lecture = lireOuverture(boutiqueId);
        co_await std::move(lecture);
    } catch (...) {
        if (moi)
            m_erreurLecture = texteEchecOperation(std::current_exception());
    }
    if (!moi)
        co_return;
    // Reached after a failure too: the subscriptions are still made, but m_erreurLecture stays set
    // and keeps its place ahead of the document in afficher().
    m_chargement = false;
    suivre(boutiqueId);
    afficher();
}

void EcranAnalyseDepenses::suivre(const QString& boutiqueId)
{
    m_abonnementDocument = suivreDocument(boutiqueId);
    QPointer<EcranAnalyseDepenses> moi(this);
    // Each delivery replaces the whole expense list, then rebuilds the body so that its figures
    // follow.
    m_abonnementCharges = suivreDepensesLiees(conteneur(), boutiqueId, m_description.typeDocument,
                                              m_documentId, [moi](const QList<AppCharge>& depenses) {
                                                  if (!moi)
                                                      return;
                                                  moi->m_depenses = depenses;
                                                  moi->afficher();
                                              });
}

// The order of the tests matters: loading comes first, because an absent document means nothing
// before the reads end, then the read error. documentTermine() has three outcomes: none gives
// "introuvable", false gives "nonCloturee", true builds the analysis.
void EcranAnalyseDepenses::afficher()
{
    QWidget* parent = m_zone->parentWidget();
    QWidget* corps = nullptr;
    const std::optional<bool> termine = documentTermine();
    if (!m_boutiqueSuivie || m_chargement)
        corps = pageChargement(parent);
    else if (m_erreurLecture)
        corps = texteErreurCentreEcran(*m_erreurLecture, QStringLiteral("erreurLecture"), parent);
    else if (!termine)
        corps = texteCentreEcran(m_description.introuvable, QStringLiteral("introuvable"), parent);
    else if (!*termine)
        corps = texteCentreEcran(m_description.nonCloturee, QStringLiteral("nonCloturee"), parent);
    else {
        corps = new QWidget(parent);
        corps->setObjectName(QStringLiteral("analyse"));
        auto* colonne = new QVBoxLayout(corps);
        colonne->setContentsMargins(0, 0, 0, 0);
        colonne->setSpacing(12);
        construireAnalyse(corps, colonne);
    }
    if (m_corps) {
        // The old body lives on until the event loop deletes it; without its name, a search by
        // object name finds the new body instead.
        m_corps->setObjectName(QString());
        m_corps->hide();
        // Deferred deletion lets a handler still running inside the old body finish.
        m_corps->deleteLater();
    }
    m_corps = corps;
    // Index 0 keeps the body first, whatever else the column holds.
    m_zone->insertWidget(0, corps);
}

QLabel* EcranAnalyseDepenses::texte(const QString& contenu,
                                    const QString& nom,
                                    QWidget* parent,
                                    std::optional<QRgb> couleur)
{
    auto* l = new QLabel(contenu, parent);
    l->setObjectName(nom);
    l->setWordWrap(true);
    appliquerStyleTexte(l, AppTextStyles::texteCourant());
    if (couleur)
        l->setStyleSheet(QStringLiteral("color: %1;").arg(CouleursApp::nomCss(*couleur)));
    return l;
}

QLabel*
EcranAnalyseDepenses::texteGras(const QString& contenu, const QString& nom, QWidget* parent, QRgb couleur)
{
    QLabel* l = texte(contenu, nom, parent, couleur);
    // setStyleSheet() replaces the whole sheet, so the colour rule set by texte() is read back and
    // the weight appended to it.
    l->setStyleSheet(l->styleSheet() + QStringLiteral(" font-weight: bold;"));
    return l;
}

QLabel* EcranAnalyseDepenses::titre(const QString& contenu, QWidget* parent)
{
    auto* l = new QLabel(contenu, parent);
    appliquerStyleTexte(l, AppTextStyles::sousTitre());
    return l;
}

QString EcranAnalyseDepenses::deuxDecimales(double x)
{
    // QString::number ignores the locale: 12.5 gives "12.50", with a point and no thousands
    // separator.
    return QString::number(x, 'f', 2);
}

QVBoxLayout* EcranAnalyseDepenses::boite(
    QVBoxLayout* colonne, const QString& intitule, const QString& nom, QRgb couleur, QWidget* corps)
{
    colonne->addWidget(titre(intitule, corps));
    QFrame* cadre = boiteTeintee(nom, couleur, 12, corps);
    colonne->addWidget(cadre);
    // The column is installed on the tinted frame, so its parentWidget() is that frame, the right
    // parent for the labels put in the box.
    return new QVBoxLayout(cadre);
}

void EcranAnalyseDepenses::ajouterResume(QVBoxLayout* colonne,
                                         const QList<std::pair<QString, QString>>& lignes,
                                         const std::optional<QDateTime>& fin,
                                         QWidget* corps)
{
    QVBoxLayout* resume =
        boite(colonne, QStringLiteral("Résumé"), QStringLiteral("resume"), CouleursApp::primaire, corps);
    QWidget* cadre = resume->parentWidget();
    for (const auto& [contenu, nom] : lignes)
        resume->addWidget(texte(contenu, nom, cadre));
    if (fin)
        resume->addWidget(texte(QStringLiteral("Clôturée le ") + dateSansZeros(fin->date()),
                                QStringLiteral("dateCloture"), cadre));
}

// The total is printed as the caller gives it and is not summed from the rows, so the caller must
// compute it from the same expenses.
void EcranAnalyseDepenses::ajouterDepenses(QVBoxLayout* colonne,
                                           const QString& intitule,
                                           const QString& aucune,
                                           double total,
                                           const std::function<QString(const AppCharge&)>& sousTitre,
                                           QWidget* corps) const
{
    colonne->addWidget(titre(intitule, corps));
    // Without expenses the total line is left out as well.
    if (m_depenses.isEmpty()) {
        colonne->addWidget(texte(aucune, QStringLiteral("aucuneDepense"), corps));
        return;
    }
    for (const AppCharge& c : m_depenses) {
        auto* rangee = new QWidget(corps);
        rangee->setObjectName(QStringLiteral("ligneDepense"));
        auto* disposition = new QHBoxLayout(rangee);
        disposition->setContentsMargins(0, 0, 0, 0);
        QLabel* libelle = texte(c.libelle, QStringLiteral("libelleDepense"), rangee);
        // An empty sousTitre is a valid choice: the row then holds only the label and the amount.
        // With one, label and subtitle are stacked in a nested column. Stretch 1 on the left part
        // pushes the amount to the right edge in both cases.
        if (sousTitre) {
            auto* textes = new QVBoxLayout;
            textes->addWidget(libelle);
            textes->addWidget(texte(sousTitre(c), QStringLiteral("modeDepense"), rangee));
            disposition->addLayout(textes, 1);
        } else {
            disposition->addWidget(libelle, 1);
        }
        disposition->addWidget(
            texte(texteSansDecimales(c.montantEnc.versReel()), QStringLiteral("montantDepense"), rangee));
        colonne->addWidget(rangee);
    }
    colonne->addWidget(texte(QStringLiteral("Total dépenses : ") + texteSansDecimales(total),
                             QStringLiteral("totalDepenses"), corps));
}
