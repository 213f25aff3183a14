-- A scene that draws through the drawing layer: the overlay text (the
-- information display), a textured sprite over an untextured one, and
-- presses the screenshot key P by playing back a key recording.
function InitApp()
end

function InitScene()
	zd.ShowInfo(0, 1, 0, 0, 0, 0, 0)
	zd.TextSetColor(1, 1, 0, 1)
	zd.TextSetPosition(0.05, 0.05)
	g_nTexture = zd.TextureCreate("textures/blue.bmp")
	zd.ButtonSetRecord(0x19, 0, 0, 0, 0, 0, 0, 0, 0x01)
	zd.ButtonRecordStartPlaying("keys.rec")
end

function PreRenderScene()
end

function UpdateScene(dt)
end

function RenderScene()
	zd.SpriteDraw(-1, 0.1, 0.5, 0.2, 0.2, 0.5, 1, 0, 0, 1)
	zd.SpriteDraw(g_nTexture, 0.5, 0.5, 0.25, 0.25, 0.5, 1, 1, 1, 1)
end
