/*
 * Builds both menus from their generated forms; child widget pointers are unset until setupUi
 * runs.
 */
#include "cmenus.h"

CmenuNode::CmenuNode(QWidget* parent) : QWidget(parent)
{
    setupUi(this);
}

CmenuNode::~CmenuNode() = default;

CmenuBranch::CmenuBranch(QWidget* parent) : QWidget(parent)
{
    setupUi(this);
}

CmenuBranch::~CmenuBranch() = default;
