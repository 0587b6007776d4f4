/*
 * Stacks a title bar over one replaceable body and remembers the kind of body on show, so a
 * rebuild keeps a body that still fits. demarrer registers construire as the observed part;
 * afficherListeOuErreur picks the error or the list and swaps it in through remplacerCorps. The
 * picker stores its choice in m_employe and rebuilds that part, and auteurAffiche reads the choice
 * back.
 */
#include "app/presentation/widgets/ecrans/ecran_liste_employes.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/champs/selecteur_employe.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "app/presentation/widgets/ecrans/vue_liste_cartes.h"
#include "platform/state/observation.h"

EcranListeEmployes::EcranListeEmployes(Conteneur& conteneur, const QString& titre, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    AppTheme::fondEcran(*this);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    auto* barre = new BarreApplication(titre, this);
    // This is the bar's own layout, so a widget added to m_barre lands in the title bar.
    m_barre = qobject_cast<QHBoxLayout*>(barre->layout());
    colonne->addWidget(barre);
    m_zoneCorps = new QVBoxLayout;
    colonne->addLayout(m_zoneCorps, 1);
}

EcranListeEmployes::~EcranListeEmployes() = default;

void EcranListeEmployes::demarrer()
{
    // construire is virtual, so it reaches the derived screen only once the base constructor is
    // over.
    m_partie = &partie([this](Lecteur& l) { construire(l); });
}

void EcranListeEmployes::remplacerCorps(QWidget* corps, QString genre)
{
    // A list body has just set its own parts; any other body has none.
    if (!genre.startsWith(QStringLiteral("liste")))
        oublierListe();
    m_genreCorps = std::move(genre);
    remplacerCorpsEcran(m_corps, corps, m_zoneCorps);
}

bool EcranListeEmployes::afficherListeOuErreur(const std::optional<QString>& erreurLecture,
                                               bool recues,
                                               const QString& nomErreur,
                                               const std::function<QWidget*()>& corpsListe)
{
    // Rows already received win over a read error: the list stays up and the error body is not
    // used.
    if (erreurLecture && !recues) {
        if (m_genreCorps != QStringLiteral("erreur"))
            remplacerCorps(texteErreurCentreEcran(*erreurLecture, nomErreur, this), QStringLiteral("erreur"));
        return false;
    }
    // The kind carries the user's right, so going from "liste|soi" to "liste|tous" builds a new
    // list body, while a rebuild with the same right keeps the old one.
    const QString genre = m_tousEmployes ? QStringLiteral("liste|tous") : QStringLiteral("liste|soi");
    if (m_genreCorps != genre)
        remplacerCorps(corpsListe(), genre);
    return true;
}

QVBoxLayout* EcranListeEmployes::colonneListe(QWidget* corps)
{
    auto* colonne = new QVBoxLayout(corps);
    colonne->setContentsMargins(0, 12, 0, 0);
    colonne->setSpacing(8);
    return colonne;
}

QWidget* EcranListeEmployes::selecteurEmploye(QWidget* parent)
{
    auto* employe = new SelecteurEmploye(
        conteneur(), m_employe,
        [this](const std::optional<QString>& uid) {
            m_employe = uid;
            // m_partie is set by demarrer, so the picker can only act after it.
            m_partie->reconstruire();
        },
        parent);
    employe->setObjectName(QStringLiteral("selecteurEmploye"));
    return employe;
}

std::optional<QString> EcranListeEmployes::auteurAffiche() const
{
    // With the right to see everyone, an empty m_employe means no filter; otherwise the picker's
    // choice is ignored in favour of m_uid.
    return m_tousEmployes ? m_employe : std::optional<QString>(m_uid);
}

void EcranListeEmployes::ajouterBandeau(QVBoxLayout* colonne, QWidget* bandeau)
{
    colonne->addWidget(bandeau);
}
