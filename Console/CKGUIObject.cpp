#include "Console/CKGUIObject.h"

CKGUIObject::~CKGUIObject() {
    m_reservedArray.RemoveAll();
}

int CKGUIObject::OnMouseDown(int, int) {
    return 0;
}
int CKGUIObject::OnMouseUp(int, int) {
    return 0;
}
int CKGUIObject::OnMouseMove(int, int) {
    return 0;
}
int CKGUIObject::OnMouseWheel(int, int, int, int) {
    return 0;
}
int CKGUIObject::OnChar(int) {
    return 0;
}
int CKGUIObject::OnKeyDown(int) {
    return 0;
}
int CKGUIObject::OnKeyUp(int) {
    return 0;
}
