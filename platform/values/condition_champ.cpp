/*
 * Decides whether one field's value meets one query condition, and tells which operators count as
 * inequalities. A missing field is turned away first; after that each operator has its own rule,
 * built on the database order and equality rather than on C++ comparison. Membership tests share
 * one linear search. The second function looks only at the operator and never at a value.
 */
#include "platform/values/condition_champ.h"

#include <cmath>

#include "platform/values/comparaison.h"
#include "platform/values/valeur.h"

namespace
{

bool estNaN(const Valeur& v)
{
    return v.estReel() && std::isnan(v.versReel());
}

bool contientEnBase(const Liste& l, const Valeur& v)
{
    for (const Valeur& e : l) {
        // Database equality makes a search for 3 find 3.0, and compares nested lists and maps by
        // content.
        if (egalesEnBase(e, v)) {
            return true;
        }
    }
    return false;
}

} // namespace

bool satisfaitCondition(const Valeur* v, OperateurCondition operateur, const Valeur& op)
{
    using Op = OperateurCondition;
    // Comes before the switch so that negated conditions fail too: a document without the field
    // does not match Different or PasDans.
    if (!v) {
        return false;
    }
    switch (operateur) {
    case Op::EstNul:
        return v->estNul();
    case Op::EstNaN:
        return estNaN(*v);
    case Op::NEstPasNul:
        return !v->estNul();
    case Op::NEstPasNaN:
        // Null is excluded here as well, so this is not the plain opposite of EstNaN.
        return !v->estNul() && !estNaN(*v);
    case Op::Egal:
        return classeDeType(*v) == classeDeType(op) && egalesEnBase(*v, op);
    case Op::Different:
        // A value of another type does pass: the text a is different from 3.
        return !v->estNul() && !egalesEnBase(*v, op);
    case Op::Inferieur:
    case Op::InferieurOuEgal:
    case Op::Superieur:
    case Op::SuperieurOuEgal: {
        // Without the class test, the general order would let a text match "greater than 10",
        // since texts rank 4 and numbers 2. NaN has to be excluded separately because it shares
        // the numbers' rank.
        if (classeDeType(*v) != classeDeType(op) || estNaN(*v) || estNaN(op)) {
            return false;
        }
        const int c = comparerValeurs(*v, op);
        switch (operateur) {
        case Op::Inferieur:
            return c < 0;
        case Op::InferieurOuEgal:
            return c <= 0;
        case Op::Superieur:
            return c > 0;
        // The outer cases let only four operators in, so the default stands for SuperieurOuEgal.
        default:
            return c >= 0;
        }
    }
    case Op::TableauContient:
        return v->estListe() && contientEnBase(v->liste(), op);
    case Op::Dans:
        // The roles are reversed from TableauContient: here the operand is the list and the field
        // is the element sought.
        return op.estListe() && contientEnBase(op.liste(), *v);
    case Op::TableauContientUnDe:
        if (!v->estListe() || !op.estListe()) {
            return false;
        }
        // One shared element is enough: [1, 2] against [2, 9] matches on 2. An empty operand list
        // matches nothing.
        for (const Valeur& e : op.liste()) {
            if (contientEnBase(v->liste(), e)) {
                return true;
            }
        }
        return false;
    case Op::PasDans:
        // A null in the list rejects each value: 4 passes against [1, 2] but not against [1,
        // null].
        if (!op.estListe() || contientEnBase(op.liste(), Valeur(nullptr))) {
            return false;
        }
        return !v->estNul() && !contientEnBase(op.liste(), *v);
    }
    return false;
}

bool estConditionInegalite(OperateurCondition operateur)
{
    switch (operateur) {
    case OperateurCondition::Inferieur:
    case OperateurCondition::InferieurOuEgal:
    case OperateurCondition::Superieur:
    case OperateurCondition::SuperieurOuEgal:
    case OperateurCondition::Different:
    case OperateurCondition::PasDans:
    case OperateurCondition::NEstPasNul:
    case OperateurCondition::NEstPasNaN:
        return true;
    // Equality, membership and the two positive unary tests end here. A new operator would too,
    // unless it is listed above.
    default:
        return false;
    }
}
