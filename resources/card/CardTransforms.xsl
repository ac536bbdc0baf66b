<?xml version="1.0" encoding="UTF-8"?>
<!-- Turns a card's XML (root "card": display attributes, "field" elements, "notes") into the
     readable page of the wallet window's card preview. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8" indent="no"/>

  <xsl:template match="/card">
    <html>
      <head>
        <title><xsl:value-of select="@name"/></title>
      </head>
      <body>
        <table width="100%" cellpadding="8" cellspacing="0" bgcolor="#{@cardColor}">
          <tr>
            <td>
              <font color="#{@textColor}">
                <h2>
                  <xsl:if test="@icon and @hasIconShowing = '1'"><img src="{@icon}" width="32" height="32"/>&#160;</xsl:if>
                  <xsl:value-of select="@name"/>
                </h2>
                <p><i><xsl:value-of select="@cardtype"/></i></p>
                <table cellpadding="3" cellspacing="0">
                  <xsl:apply-templates select="field"/>
                </table>
              </font>
            </td>
          </tr>
        </table>
        <xsl:if test="@picture">
          <p><img src="{@picture}" width="300"/></p>
        </xsl:if>
        <xsl:if test="string-length(notes) &gt; 0">
          <h3>Notes</h3>
          <p><xsl:value-of select="notes"/></p>
        </xsl:if>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="field">
    <tr>
      <td align="right" valign="top"><b><xsl:value-of select="label"/></b></td>
      <td valign="top"><xsl:apply-templates select="." mode="value"/></td>
    </tr>
  </xsl:template>

  <!-- Hidden values stay masked unless the card shows its hidden fields. -->
  <xsl:template match="field[@type = 1 or @type = 9]" mode="value">
    <xsl:choose>
      <xsl:when test="/card/@hasHiddenFieldShowing = '1'"><xsl:apply-templates select="value"/></xsl:when>
      <xsl:otherwise>&#8226;&#8226;&#8226;&#8226;&#8226;&#8226;&#8226;&#8226;</xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template match="field[@type = 2 or @type = 7]" mode="value">
    <xsl:variable name="text" select="string(value)"/>
    <xsl:choose>
      <xsl:when test="contains($text, ':')"><a href="{$text}"><xsl:call-template name="link-text"/></a></xsl:when>
      <xsl:otherwise><a href="http://{$text}"><xsl:call-template name="link-text"/></a></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template match="field[@type = 3]" mode="value">
    <a href="mailto:{string(value)}"><xsl:call-template name="link-text"/></a>
  </xsl:template>

  <xsl:template match="field[@type = 4]" mode="value">
    <a href="tel:{translate(string(value), ' ', '')}"><xsl:call-template name="link-text"/></a>
  </xsl:template>

  <!-- A link's text in the card's text colour, so that it reads on any card colour. -->
  <xsl:template name="link-text">
    <font color="#{/card/@textColor}"><u><xsl:value-of select="value"/></u></font>
  </xsl:template>

  <xsl:template match="field" mode="value">
    <xsl:apply-templates select="value"/>
  </xsl:template>

  <xsl:template match="value">
    <xsl:for-each select="node()">
      <xsl:choose>
        <xsl:when test="self::br"><br/></xsl:when>
        <xsl:otherwise><xsl:value-of select="."/></xsl:otherwise>
      </xsl:choose>
    </xsl:for-each>
  </xsl:template>
</xsl:stylesheet>
