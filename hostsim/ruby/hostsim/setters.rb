module Hostsim
  # The host's setters answer the value now in place (a Ruby assignment hides that; send and a native
  # extension's call see it): the new delay, the selected scene, the layer's visibility, and so on.
  module Setters
    def self.answer_new_values(klass, *names)
      klass.prepend(Module.new do
        names.each do |name|
          reader = name.to_s.chomp('=')
          define_method(name) do |*args, &block|
            super(*args, &block)
            public_send(respond_to?(reader) ? reader : "#{reader}?")
          end
        end
      end)
    end
  end
end

Hostsim::Setters.answer_new_values(Sketchup::Drawingelement, :layer=, :material=, :hidden=)
Hostsim::Setters.answer_new_values(Sketchup::Material, :name=, :color=)
Hostsim::Setters.answer_new_values(Sketchup::Layer, :name=, :visible=)
Hostsim::Setters.answer_new_values(Sketchup::Camera, :perspective=, :fov=, :height=)
Hostsim::Setters.answer_new_values(Sketchup::Style, :name=, :description=)
Hostsim::Setters.answer_new_values(Sketchup::Styles, :selected_style=)
Hostsim::Setters.answer_new_values(Sketchup::Page, :name=, :delay_time=, :transition_time=, :camera=, :style=,
                                   :use_camera=, :use_style=, :use_shadow_info=, :include_in_animation=)
Hostsim::Setters.answer_new_values(Sketchup::Pages, :selected_page=)
Hostsim::Setters.answer_new_values(Sketchup::View, :field_of_view=, :camera=)
