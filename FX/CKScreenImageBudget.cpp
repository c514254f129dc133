/*
 * Counts the images held, keeping the count between zero and m_most.
 */
#include "FX/CKScreenImageBudget.h"

bool CKScreenImageBudget::Take() {
    if (m_held >= m_most) {
        return false;
    }
    ++m_held;
    return true;
}

void CKScreenImageBudget::Give() {
    if (m_held > 0) {
        --m_held;
    }
}
