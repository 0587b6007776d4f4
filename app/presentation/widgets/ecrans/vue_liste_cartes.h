#pragma once

#include <functional>

#include <QListView>
#include <QPointer>
#include <QStyledItemDelegate>

// The list of cards that screens show over a list model (ModeleListe, ModeleListeRest). Two kinds of rows:
// - painted: DelegueCarte paints a white rounded card holding the row's Qt::DisplayRole text; cheap for
//   thousands of rows;
// - with a widget: a factory builds the card widget of a row when the row is inserted, and again when the
//   model says it changed (or reconstruireLigne() is called); the other rows keep theirs. For rows whose
//   card holds controls (buttons, chips that watch providers). The delegate then sizes the row from the
//   widget and sets its geometry.
// The row widgets are children of the viewport, kept in row order (look-ups by objectName find them in the
// order they are shown); a removed row's widget is hidden and deleted later.
class QBoxLayout;

class DelegueCarte final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DelegueCarte)

public:
    static constexpr int margeHorizontale = 16;
    static constexpr int espacement = 12;  // between two cards
    static constexpr int rembourrage = 12; // inside a painted card

    explicit DelegueCarte(QAbstractItemView* vue);

    void
    paint(QPainter* peintre, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editeur,
                              const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    // The row's size may have changed (its widget laid itself out again).
    void signalerTaille(const QModelIndex& index) { emit sizeHintChanged(index); }

private:
    int largeurCarte() const;

    QAbstractItemView* m_vue;
};

class VueListeCartes final : public QListView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VueListeCartes)

public:
    // The card widget of a row; null for a painted row.
    using FabriqueCarte = std::function<QWidget*(const QModelIndex& index, QWidget* parent)>;

    explicit VueListeCartes(QWidget* parent = nullptr, FabriqueCarte fabrique = {});

    void setModel(QAbstractItemModel* modele) override;
    // Builds the card widget of that row again (a state the model does not hold changed).
    void reconstruireLigne(int rangee);
    void reconstruireTout();

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override;

private:
    void construireLignes(int premiere, int derniere);
    void construire(const QModelIndex& index);
    void ordonnerCartes();

    FabriqueCarte m_fabrique;
    DelegueCarte* m_delegue = nullptr;
    QList<QMetaObject::Connection> m_suivi;
};

// Puts nouveau in place of a screen's body (stretched in disposition): the old body is hidden at once and
// deleted later; a list of cards there stops following its model first.
void remplacerCorpsEcran(QPointer<QWidget>& corps, QWidget* nouveau, QBoxLayout* disposition);
