import QtQuick
import Brelt

// "Certificates & responsibility": what Brelt's learning support is and is not.
WorkspaceDialog {
    id: dialog
    title: "Certificates & responsibility"
    dialogWidth: 580

    component Section: Column {
        id: section
        // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
        readonly property TrainingResponsibilityDialog outerDialog: dialog // qmllint disable unqualified
        property string heading: ""
        property string body: ""
        width: parent ? parent.width : 0
        spacing: 4
        WorkspaceText {
            width: section.width
            text: section.heading
            font: section.outerDialog.theme.titleSmall
            Accessible.role: Accessible.Heading
        }
        TextEdit {
            width: section.width
            text: section.body
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            textFormat: TextEdit.PlainText
            color: section.outerDialog.theme.onSurfaceVariant
            font: section.outerDialog.theme.bodyMedium
        }
    }

    Section {
        objectName: "training-responsibility-dialog"
        heading: "Learning support, not certification"
        body: "Brelt provides introductory guides and helps you find suitable external training. Brelt does not deliver accredited courses, assess competence, or issue or verify certificates. Marking a step reviewed records reading only; it does not qualify you or authorise you to carry out work."
    }
    Section {
        heading: "External courses and certificates"
        body: "Enrolment, assessment and any certificate or qualification are handled by the external training provider or awarding organisation. Their eligibility requirements, fees, assessments and terms apply. Brelt cannot guarantee admission, a pass, accreditation or a certificate."
    }
    Section {
        heading: "Check the official information"
        body: "Use the official guidance and provider websites listed in Resources to confirm the latest information, local requirements, course content and certification details. Brelt’s guides are summaries, may not cover every circumstance and may become out of date. The listed links are starting points, not an exhaustive list of requirements."
    }
    Section {
        heading: "Your responsibilities"
        body: "You and your employer must check which requirements apply to your role and workplace and arrange suitable training, instruction and supervision. Follow site-specific procedures and seek competent advice where needed. Do not undertake hazardous work based only on a Brelt guide. This material does not replace a risk assessment, task-specific training or professional advice, and using it does not transfer your responsibilities to Brelt."
    }
    actions: [
        WorkspaceButton {
            objectName: "training-disclaimer-close"
            text: "Close"
            onClicked: dialog.done(undefined)
        }
    ]
}
